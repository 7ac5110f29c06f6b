-- Demo: the key-card commands are a task of their own, granted to the administrators and the front
-- desk, so that a desk finds them without the user administration task. Ids come from the
-- generators, which 099 has moved past the demo's own rows.
INSERT INTO HOTEL_USERTASKS (ID, IDMODULE, TASKNAME, CODE, NAME)
VALUES (GEN_ID(HOTEL_USERTASKS, 1), 1, 'Приложение. Ключевые карты', 24, 'Ключевые карты');
INSERT INTO HOTEL_USERTASKFUNCTIONS (ID, IDTASK, CODE, NAME, FUNCTIONNAME)
SELECT GEN_ID(HOTEL_USERTASKFUNCTIONS, 1), T.ID, 1, 'Запись и чтение ключевых карт',
       'Ключевые карты. Запись и чтение ключевых карт'
FROM HOTEL_USERTASKS T WHERE T.IDMODULE = 1 AND T.CODE = 24;
INSERT INTO HOTEL_USERALLOWTASKS (ID, IDUSERGROUP, IDFUNCTION)
SELECT GEN_ID(HOTEL_USERALLOWTASKS, 1), G.ID, F.ID
FROM HOTEL_USERGROUPS G, HOTEL_USERTASKFUNCTIONS F JOIN HOTEL_USERTASKS T ON T.ID = F.IDTASK
WHERE T.IDMODULE = 1 AND T.CODE = 24 AND G.ID IN (1, 2);
