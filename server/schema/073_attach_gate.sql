-- The gate every attachment passes. Client sessions are opened by the server with the key of this
-- database as their process name; the server's own attachments skip database triggers, which the
-- engine allows only to the database's owner and SYSDBA. An attachment opened from inside a
-- statement (EXECUTE STATEMENT ... ON EXTERNAL, or AS USER / ROLE) can name any user but carries
-- no process name, so the engine refuses it here, whatever user it claims.
-- The accounts key derives the passwords of the per-user engine accounts on a Firebird server.
CREATE TABLE OV_SERVER_KEYS (
  NAME     VARCHAR(31) NOT NULL PRIMARY KEY,
  KEY_TEXT VARCHAR(80) NOT NULL
);
INSERT INTO OV_SERVER_KEYS (NAME, KEY_TEXT)
  SELECT 'attach', UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) FROM RDB$DATABASE;
INSERT INTO OV_SERVER_KEYS (NAME, KEY_TEXT)
  SELECT 'accounts', UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) FROM RDB$DATABASE;
CREATE EXCEPTION OV_ATTACH_REFUSED 'Attachment refused: only the application server opens sessions';

SET TERM ^ ;

CREATE TRIGGER OV_ATTACH_GATE
ACTIVE ON CONNECT POSITION 0
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM OV_SERVER_KEYS
                   WHERE NAME = 'attach'
                     AND KEY_TEXT = RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS'))) THEN
    EXCEPTION OV_ATTACH_REFUSED;
END^

SET TERM ; ^
