-- A function is granted to a role once and a user is a member of a role once: with two rows,
-- withdrawing the right once left it in place. A database that holds such pairs keeps the oldest row.
DELETE FROM HOTEL_USERALLOWTASKS a
 WHERE EXISTS (SELECT 1 FROM HOTEL_USERALLOWTASKS b
                WHERE b.IDUSERGROUP = a.IDUSERGROUP AND b.IDFUNCTION = a.IDFUNCTION AND b.ID < a.ID);
DELETE FROM HOTEL_USERBYGROUPS a
 WHERE EXISTS (SELECT 1 FROM HOTEL_USERBYGROUPS b
                WHERE b.IDUSER = a.IDUSER AND b.IDGROUP = a.IDGROUP AND b.ID < a.ID);
CREATE UNIQUE INDEX HOTEL_USERALLOWTASKS_ONCE ON HOTEL_USERALLOWTASKS (IDUSERGROUP, IDFUNCTION);
CREATE UNIQUE INDEX HOTEL_USERBYGROUPS_ONCE ON HOTEL_USERBYGROUPS (IDUSER, IDGROUP);

-- Encoder parameters of a workstation: a port the encoder can listen on, an encoder number, and an
-- IPv4 address or a host name (empty: no encoder there). Checked where written, so no desk reads a
-- row that sends its key cards to a wrong place.
ALTER TABLE HOTEL_LOCKPARAMS ADD CONSTRAINT HOTEL_LOCKPARAMS_VALID CHECK (
  PORT IS NOT NULL AND PORT BETWEEN 1 AND 65535 AND ENCODERNUMBER IS NOT NULL AND ENCODERNUMBER >= 1
  AND (COALESCE(IP, '') = ''
       OR IP SIMILAR TO '((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])[.]){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])'
       OR (IP SIMILAR TO '[A-Za-z0-9]([-A-Za-z0-9]*[A-Za-z0-9])?([.][A-Za-z0-9]([-A-Za-z0-9]*[A-Za-z0-9])?)*'
           AND IP SIMILAR TO '%[A-Za-z]%')));
