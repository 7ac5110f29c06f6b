-- Per-login and per-user working state: the login log, grid layouts and
-- record locks across workstations.

-- One row per login; TIMELOGOUT is stamped at logout.
CREATE TABLE HOTEL_AUTHLOG (
  ID           INTEGER NOT NULL PRIMARY KEY,
  IDUSER       INTEGER,
  TIMELOGIN    TIMESTAMP,
  COMPUTERNAME VARCHAR(256),
  TIMELOGOUT   TIMESTAMP
);
CREATE GENERATOR HOTEL_AUTHLOG;
CREATE INDEX HOTEL_AUTHLOG_USER ON HOTEL_AUTHLOG (IDUSER);

-- One row per user, form and grid. SETTINGS holds the zlib-compressed layout
-- document (a plain "<?xml version=" text is accepted as well).
-- The client inserts without ID; the trigger in 070 supplies it.
CREATE TABLE USERSGRIDSETTING (
  ID              INTEGER NOT NULL PRIMARY KEY,
  IDUSER          INTEGER NOT NULL,
  FORMNAME        VARCHAR(100) NOT NULL,
  GRIDNAME        VARCHAR(100) DEFAULT '',
  GRIDFONT        VARCHAR(100),
  SORTFIELDNAME   VARCHAR(500),
  SEARCHFIELDNAME VARCHAR(100),
  NFIXEDCOLUMN    INTEGER DEFAULT 0,
  SETTINGS        BLOB SUB_TYPE 0
);
CREATE GENERATOR USERSGRIDSETTING;
CREATE UNIQUE INDEX USERSGRIDSETTING_KEY ON USERSGRIDSETTING (IDUSER, FORMNAME, GRIDNAME);

-- A record is locked while its row exists; the key lets only one
-- workstation win when two lock the same record at once.
CREATE TABLE EDITEDRECORD (
  TABLENAME    VARCHAR(63) NOT NULL,
  IDRECORD     INTEGER NOT NULL,
  IDUSER       INTEGER,
  IDMACHINE    VARCHAR(256),
  DATELOCK     TIMESTAMP,
  ISSTATUS     INTEGER DEFAULT 0,
  CONSTRAINT PK_EDITEDRECORD PRIMARY KEY (TABLENAME, IDRECORD)
);
