-- Login tokens of the application server. Only a SHA-256 digest of each token is kept; a token
-- unused for the server's token_idle_hours expires. Clients never see this table.
CREATE TABLE OV_TOKENS (
  TOKEN_DIGEST CHAR(64) CHARACTER SET OCTETS NOT NULL PRIMARY KEY,
  USERID       INTEGER NOT NULL,
  USERLOGIN    VARCHAR(50) NOT NULL,
  FIO          VARCHAR(150),
  CREATED      TIMESTAMP NOT NULL,
  LAST_USED    TIMESTAMP NOT NULL
);
CREATE INDEX OV_TOKENS_LAST_USED ON OV_TOKENS (LAST_USED);
