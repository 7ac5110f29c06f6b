-- Calendar feeds: addresses under which a user's calendar program reads the bookings of one resource
-- or of one resource group. Only the SHA-256 digest (hex) of an address's token is kept, and only the
-- server reads the table. A revoked feed's row is deleted, so its token is as unknown as a wrong one.
-- The server gives each row its ID from the generator.
CREATE TABLE OV_CALENDAR_TOKENS (
  ID              INTEGER NOT NULL PRIMARY KEY,
  IDUSER          INTEGER NOT NULL,
  DIGEST          CHAR(64) CHARACTER SET OCTETS NOT NULL,
  IDRESOURCE      INTEGER,
  IDRESOURCEGROUP INTEGER,
  WITHNAMES       SMALLINT DEFAULT 0 NOT NULL,
  LABEL           VARCHAR(100),
  CREATED         TIMESTAMP NOT NULL,
  CONSTRAINT OV_CALENDAR_TOKENS_TARGET CHECK ((IDRESOURCE IS NULL AND IDRESOURCEGROUP IS NOT NULL)
                                           OR (IDRESOURCE IS NOT NULL AND IDRESOURCEGROUP IS NULL))
);
CREATE GENERATOR OV_CALENDAR_TOKENS;
CREATE UNIQUE INDEX OV_CALENDAR_TOKENS_DIGEST ON OV_CALENDAR_TOKENS (DIGEST);
CREATE INDEX OV_CALENDAR_TOKENS_USER ON OV_CALENDAR_TOKENS (IDUSER);
