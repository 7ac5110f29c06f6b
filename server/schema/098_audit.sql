-- The audit trail: who logged in, who changed rights, users and encoder parameters, who wrote report
-- files, and who made, moved or cancelled each booking, with the row before and after. Triggers
-- and the server write it; no session may change or delete a row of it, administrators read it.
-- It comes after the demo data, so a new database starts with an empty trail.
CREATE TABLE OV_AUDIT (
  ID          BIGINT NOT NULL PRIMARY KEY,
  CHANGED_AT  TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  USERID      INTEGER,
  USERLOGIN   VARCHAR(63),
  ACTION      VARCHAR(20) NOT NULL,
  OBJECT      VARCHAR(255) NOT NULL,
  OBJECTID    INTEGER,
  BEFORE_TEXT VARCHAR(1000),
  AFTER_TEXT  VARCHAR(1000)
);
CREATE GENERATOR OV_AUDIT;
CREATE DESCENDING INDEX OV_AUDIT_CHANGED_AT ON OV_AUDIT (CHANGED_AT);
CREATE INDEX OV_AUDIT_OBJECT ON OV_AUDIT (OBJECT, OBJECTID);

SET TERM ^ ;

-- The user is the session's engine account OV_U<id>; the server's own attachments write as
-- themselves (and name the user of a login or a file themselves).
CREATE PROCEDURE OV_AUDIT_WRITE (ACTION VARCHAR(20), OBJECT VARCHAR(255), OBJECTID INTEGER,
                                 BEFORE_TEXT VARCHAR(1000), AFTER_TEXT VARCHAR(1000))
AS
DECLARE UID INTEGER;
DECLARE ULOGIN VARCHAR(63);
BEGIN
  ULOGIN = CURRENT_USER;
  IF (CURRENT_USER SIMILAR TO 'OV[_]U[0-9]+') THEN
  BEGIN
    UID = CAST(SUBSTRING(CURRENT_USER FROM 5) AS INTEGER);
    SELECT USERLOGIN FROM OV_USERS WHERE ID = :UID INTO :ULOGIN;
  END
  INSERT INTO OV_AUDIT (ID, USERID, USERLOGIN, ACTION, OBJECT, OBJECTID, BEFORE_TEXT, AFTER_TEXT)
    VALUES (GEN_ID(OV_AUDIT, 1), :UID, :ULOGIN, :ACTION, :OBJECT, :OBJECTID,
            LEFT(:BEFORE_TEXT, 1000), LEFT(:AFTER_TEXT, 1000));
END^

CREATE TRIGGER OV_AUDIT_RESOURCEITEMS FOR HOTEL_RESOURCEITEMS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 200
AS
DECLARE B VARCHAR(1000);
DECLARE A VARCHAR(1000);
BEGIN
  IF (NOT INSERTING) THEN
    B = 'resource ' || COALESCE(OLD.IDRESOURCE, '') || ', ' || COALESCE(OLD.DATESTART, '') || ' - ' ||
        COALESCE(OLD.DATEEND, '') || ', ' || COALESCE(OLD.NAME, '') || ', ' || COALESCE(OLD.PHONE, '');
  IF (NOT DELETING) THEN
    A = 'resource ' || COALESCE(NEW.IDRESOURCE, '') || ', ' || COALESCE(NEW.DATESTART, '') || ' - ' ||
        COALESCE(NEW.DATEEND, '') || ', ' || COALESCE(NEW.NAME, '') || ', ' || COALESCE(NEW.PHONE, '');
  IF (B IS DISTINCT FROM A) THEN
    EXECUTE PROCEDURE OV_AUDIT_WRITE(IIF(INSERTING, 'insert', IIF(UPDATING, 'update', 'delete')),
                                     'HOTEL_RESOURCEITEMS', IIF(DELETING, OLD.ID, NEW.ID), :B, :A);
END^

CREATE TRIGGER OV_AUDIT_USERALLOWTASKS FOR HOTEL_USERALLOWTASKS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 200
AS
BEGIN
  EXECUTE PROCEDURE OV_AUDIT_WRITE(IIF(INSERTING, 'insert', IIF(UPDATING, 'update', 'delete')),
                                   'HOTEL_USERALLOWTASKS', IIF(DELETING, OLD.ID, NEW.ID),
                                   IIF(INSERTING, NULL, 'role ' || OLD.IDUSERGROUP || ', function ' || OLD.IDFUNCTION),
                                   IIF(DELETING, NULL, 'role ' || NEW.IDUSERGROUP || ', function ' || NEW.IDFUNCTION));
END^

CREATE TRIGGER OV_AUDIT_USERBYGROUPS FOR HOTEL_USERBYGROUPS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 200
AS
BEGIN
  EXECUTE PROCEDURE OV_AUDIT_WRITE(IIF(INSERTING, 'insert', IIF(UPDATING, 'update', 'delete')),
                                   'HOTEL_USERBYGROUPS', IIF(DELETING, OLD.ID, NEW.ID),
                                   IIF(INSERTING, NULL, 'user ' || OLD.IDUSER || ', role ' || OLD.IDGROUP),
                                   IIF(DELETING, NULL, 'user ' || NEW.IDUSER || ', role ' || NEW.IDGROUP));
END^

CREATE TRIGGER OV_AUDIT_USERALLOWHOTELS FOR HOTEL_USERALLOWHOTELS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 200
AS
BEGIN
  EXECUTE PROCEDURE OV_AUDIT_WRITE(IIF(INSERTING, 'insert', IIF(UPDATING, 'update', 'delete')),
                                   'HOTEL_USERALLOWHOTELS', IIF(DELETING, OLD.ID, NEW.ID),
                                   IIF(INSERTING, NULL, 'user ' || OLD.IDUSER || ', hotel ' || OLD.IDHOTEL),
                                   IIF(DELETING, NULL, 'user ' || NEW.IDUSER || ', hotel ' || NEW.IDHOTEL));
END^

-- A password is never written here: only that it changed.
CREATE TRIGGER OV_AUDIT_USERS FOR OV_USERS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 200
AS
DECLARE B VARCHAR(1000);
DECLARE A VARCHAR(1000);
BEGIN
  IF (NOT INSERTING) THEN
    B = COALESCE(OLD.USERLOGIN, '') || ', ' || COALESCE(OLD.FIO, '') || ', active ' || OLD.ISACTIVE;
  IF (NOT DELETING) THEN
    A = COALESCE(NEW.USERLOGIN, '') || ', ' || COALESCE(NEW.FIO, '') || ', active ' || NEW.ISACTIVE;
  IF (UPDATING AND OLD.USERPASSWORD IS DISTINCT FROM NEW.USERPASSWORD) THEN
    A = A || ', password changed';
  IF (B IS DISTINCT FROM A) THEN
    EXECUTE PROCEDURE OV_AUDIT_WRITE(IIF(INSERTING, 'insert', IIF(UPDATING, 'update', 'delete')),
                                     'OV_USERS', IIF(DELETING, OLD.ID, NEW.ID), :B, :A);
END^

CREATE TRIGGER OV_AUDIT_LOCKPARAMS FOR HOTEL_LOCKPARAMS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 200
AS
BEGIN
  EXECUTE PROCEDURE OV_AUDIT_WRITE(IIF(INSERTING, 'insert', IIF(UPDATING, 'update', 'delete')),
                                   'HOTEL_LOCKPARAMS', IIF(DELETING, OLD.ID, NEW.ID),
                                   IIF(INSERTING, NULL, COALESCE(OLD.WORKSTATION, '') || ': ' || COALESCE(OLD.IP, '') ||
                                       ':' || COALESCE(OLD.PORT, '') || ', encoder ' || COALESCE(OLD.ENCODERNUMBER, '')),
                                   IIF(DELETING, NULL, COALESCE(NEW.WORKSTATION, '') || ': ' || COALESCE(NEW.IP, '') ||
                                       ':' || COALESCE(NEW.PORT, '') || ', encoder ' || COALESCE(NEW.ENCODERNUMBER, '')));
END^

SET TERM ; ^
