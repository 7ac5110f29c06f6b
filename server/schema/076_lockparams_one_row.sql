-- One row of encoder parameters per workstation, and every row named: the row a desk reads at login
-- is then its own. Rows a database already holds are kept: an unnamed one and later duplicates get
-- a name that says so, for the administrator to correct.
UPDATE HOTEL_LOCKPARAMS SET WORKSTATION = 'БЕЗ ИМЕНИ ' || ID WHERE TRIM(COALESCE(WORKSTATION, '')) = '';
UPDATE HOTEL_LOCKPARAMS P SET WORKSTATION = TRIM(P.WORKSTATION) || ' (повтор ' || P.ID || ')'
WHERE EXISTS (SELECT 1 FROM HOTEL_LOCKPARAMS Q
              WHERE UPPER(TRIM(Q.WORKSTATION)) = UPPER(TRIM(P.WORKSTATION)) AND Q.ID < P.ID);
ALTER TABLE HOTEL_LOCKPARAMS ADD CONSTRAINT HOTEL_LOCKPARAMS_NAMED CHECK (TRIM(COALESCE(WORKSTATION, '')) <> '');
CREATE UNIQUE INDEX HOTEL_LOCKPARAMS_ONE ON HOTEL_LOCKPARAMS COMPUTED BY (UPPER(TRIM(WORKSTATION)));
