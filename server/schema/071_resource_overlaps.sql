-- No two rows of HOTEL_RESOURCEITEMS (appointments and reservations) of one
-- resource may overlap in time, whoever writes them: a form, a report script
-- or a raw statement. Touching ends (10:00-10:30 and 10:30-11:00) are fine.
-- The resource's row is locked first, so two transactions booking the same
-- resource meet there: the second waits and then sees the first one's row
-- (read committed) or fails with an update conflict (snapshot). Either way
-- only one booking of a slot survives.
--
-- The check reads a handful of index entries however long the resource's
-- history: rows starting inside the new interval, and of the rows starting
-- before it only the latest proper one (start before end). Proper rows of a
-- resource never overlap one another, so the latest to start before the new
-- row is also the latest to end; rows without an end or with the end not after
-- the start cannot reach past a later start. An inverted new row keeps the
-- full comparison.

CREATE EXCEPTION OV_RESOURCE_BUSY 'The resource is already booked at this time';

-- Walked from the new row's start downwards to find the latest earlier row.
CREATE DESCENDING INDEX HOTEL_RESOURCEITEMS_RES_DESC ON HOTEL_RESOURCEITEMS (IDRESOURCE, DATESTART);

SET TERM ^ ;

CREATE TRIGGER HOTEL_RESOURCEITEMS_NOOVERLAP FOR HOTEL_RESOURCEITEMS
ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
DECLARE VARIABLE LOCKED_ID INTEGER;
DECLARE VARIABLE PREV_END TIMESTAMP;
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
  IF (NEW.DATEEND < NEW.DATESTART) THEN
  BEGIN
    IF (EXISTS (SELECT 1 FROM HOTEL_RESOURCEITEMS I
                WHERE I.IDRESOURCE = NEW.IDRESOURCE
                  AND I.ID IS DISTINCT FROM NEW.ID
                  AND I.DATESTART < NEW.DATEEND
                  AND I.DATEEND > NEW.DATESTART)) THEN
      EXCEPTION OV_RESOURCE_BUSY;
    EXIT;
  END
  IF (EXISTS (SELECT 1 FROM HOTEL_RESOURCEITEMS I
              WHERE I.IDRESOURCE = NEW.IDRESOURCE
                AND I.DATESTART >= NEW.DATESTART
                AND I.DATESTART < NEW.DATEEND
                AND I.ID IS DISTINCT FROM NEW.ID
                AND I.DATEEND > NEW.DATESTART)) THEN
    EXCEPTION OV_RESOURCE_BUSY;
  PREV_END = NULL;
  SELECT FIRST 1 I.DATEEND FROM HOTEL_RESOURCEITEMS I
    WHERE I.IDRESOURCE = NEW.IDRESOURCE
      AND I.DATESTART < NEW.DATESTART
      AND I.ID IS DISTINCT FROM NEW.ID
      AND I.DATEEND > I.DATESTART
    PLAN (I ORDER HOTEL_RESOURCEITEMS_RES_DESC)
    ORDER BY I.IDRESOURCE DESC, I.DATESTART DESC
    INTO :PREV_END;
  IF (PREV_END > NEW.DATESTART) THEN
    EXCEPTION OV_RESOURCE_BUSY;
END^

SET TERM ; ^
