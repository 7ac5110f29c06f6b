-- The upgrade steps a database has been through (orvanta-server's SchemaMigrator): a new database
-- records the last step the server knew when it made it; an upgrade adds a row per step applied.
CREATE TABLE OV_SCHEMA_STEPS (
  STEP       INTEGER NOT NULL PRIMARY KEY,
  NAME       VARCHAR(100) NOT NULL,
  APPLIED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL
);
