-- No two rows of HOTEL_RESOURCEITEMS (appointments and reservations) of one
-- resource may overlap in time, whoever writes them: a form, a report script
-- or a raw statement. Touching ends (10:00-10:30 and 10:30-11:00) are fine.
-- The resource's row is locked first, so two transactions booking the same
-- resource meet there: the second waits and then sees the first one's row
-- (read committed) or fails with an update conflict (snapshot). Either way
-- only one booking of a slot survives.

CREATE EXCEPTION OV_RESOURCE_BUSY 'The resource is already booked at this time';

SET TERM ^ ;

CREATE TRIGGER HOTEL_RESOURCEITEMS_NOOVERLAP FOR HOTEL_RESOURCEITEMS
ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
DECLARE VARIABLE LOCKED_ID INTEGER;
BEGIN
  IF (NEW.IDRESOURCE IS NULL OR NEW.DATESTART IS NULL OR NEW.DATEEND IS NULL) THEN
    EXIT;
  IF (UPDATING) THEN
    IF (NEW.IDRESOURCE IS NOT DISTINCT FROM OLD.IDRESOURCE AND
        NEW.DATESTART IS NOT DISTINCT FROM OLD.DATESTART AND
        NEW.DATEEND IS NOT DISTINCT FROM OLD.DATEEND) THEN
      EXIT;
  FOR SELECT R.ID FROM HOTEL_RESOURCES R WHERE R.ID = NEW.IDRESOURCE
      WITH LOCK INTO :LOCKED_ID DO
    LOCKED_ID = LOCKED_ID;
  IF (EXISTS (SELECT 1 FROM HOTEL_RESOURCEITEMS I
              WHERE I.IDRESOURCE = NEW.IDRESOURCE
                AND I.ID IS DISTINCT FROM NEW.ID
                AND I.DATESTART < NEW.DATEEND
                AND I.DATEEND > NEW.DATESTART)) THEN
    EXCEPTION OV_RESOURCE_BUSY;
END^

SET TERM ; ^
