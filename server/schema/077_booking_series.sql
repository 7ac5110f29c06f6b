-- Booking series: a rule repeating one booking of a resource. Every occurrence is an ordinary row of
-- HOTEL_RESOURCEITEMS (the no-overlap rule checks each one) carrying the series and the start the
-- rule gave it (SERIESSTART, the occurrence's identity in a calendar). A date the rule gives with no
-- row was skipped; a row that differs from the series (moved, another resource or text) stands on
-- its own within it. RRULE is a recurrence rule in the calendar standard's syntax
-- (FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TH;COUNT=52), read in the hotel's local wall-clock time.
CREATE TABLE HOTEL_RESOURCESERIES (
  ID          INTEGER NOT NULL PRIMARY KEY,
  IDRESOURCE  INTEGER NOT NULL,
  DATESTART   TIMESTAMP NOT NULL,
  DATEEND     TIMESTAMP NOT NULL,
  RRULE       VARCHAR(250) NOT NULL,
  NAME        VARCHAR(250),
  PHONE       VARCHAR(50)
);
CREATE GENERATOR HOTEL_RESOURCESERIES;

SET TERM ^ ;
CREATE TRIGGER HOTEL_RESOURCESERIES_BI FOR HOTEL_RESOURCESERIES
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(HOTEL_RESOURCESERIES, 1);
END^
SET TERM ; ^

ALTER TABLE HOTEL_RESOURCEITEMS ADD IDSERIES INTEGER, ADD SERIESSTART TIMESTAMP;
CREATE INDEX HOTEL_RESOURCEITEMS_SERIES ON HOTEL_RESOURCEITEMS (IDSERIES, SERIESSTART);

-- The hotel's time zone (IANA name): bookings are stored in its wall-clock time; calendars get it.
ALTER TABLE HOTEL_SETTINGS ADD TIMEZONE VARCHAR(64) DEFAULT 'Europe/Moscow';
COMMIT;
UPDATE HOTEL_SETTINGS SET TIMEZONE = 'Europe/Moscow' WHERE TIMEZONE IS NULL;
