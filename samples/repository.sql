-- The sample's query repository (schema QORVEX): its users, its query nodes and the
-- lookup lists of their bind variables. Line breaks inside the texts are single LFs.
-- Every script ends each statement with ";" and commits, because a data window reads
-- through a session of its own.

connect QORVEX/QORVEX

-- Group 100 authors nodes, keeps the users and designs reports; group 10 only runs
-- the nodes whose group is not above 10.
insert into VTUSER (UNAME, PWORD, UGROUP) values ('ADMIN', 'ADMIN', 100);
insert into VTUSER (UNAME, PWORD, UGROUP) values ('CLERK', 'CLERK', 10);

-- Root nodes have PARENTID -1; a child's bind variables take the values of the
-- same-named columns of the row it is drilled from.
insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (1, -1, 'Customers', 'SALES', 0, 0,
'insert into RUNLOG (NODE_ID, MSG, LOGGED) values (1, ''customers opened'', sysdate);
commit;',
'select CUST_ID, NAME, CITY, REGION, SEGMENT from CUSTOMERS where NAME like :LIKE_NAME and REGION like :LIKE_REGION order by NAME',
null,
'CUST_ID
NAME
CITY
REGION');

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (2, 1, 'Orders of customer', 'SALES', 0, 1,
null,
'select ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT from ORDERS where CUST_ID = :CUST_ID order by ORDER_DATE desc',
'insert into RUNLOG (NODE_ID, MSG, LOGGED) values (2, ''orders shown'', sysdate);
commit;',
null);

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (3, 2, 'Order lines', 'SALES', 0, 2,
null,
'select L.LINE_NO, P.NAME PRODUCT, L.QUANTITY, L.UNIT_PRICE, L.AMOUNT from ORDER_LINES L, PRODUCTS P where P.PRODUCT_ID = L.PRODUCT_ID and L.ORDER_ID = :ORDER_ID order by L.LINE_NO',
null,
null);

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (4, 1, 'Revenue by year', 'SALES', 100, 1,
null,
'select to_char(ORDER_DATE, ''YYYY'') ORDER_YEAR, count(*) ORDERS, sum(AMOUNT) REVENUE from ORDERS where CUST_ID = :CUST_ID group by to_char(ORDER_DATE, ''YYYY'') order by 1',
null,
null);

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (5, -1, 'Orders in period', 'SALES', 0, 3,
null,
'select O.ORDER_ID, O.ORDER_DATE, C.NAME CUSTOMER, C.REGION, O.STATUS, O.AMOUNT from ORDERS O, CUSTOMERS C where C.CUST_ID = O.CUST_ID and O.ORDER_DATE between :START_DATE and :END_DATE and O.STATUS = :STATUS order by O.ORDER_DATE',
null,
null);

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (6, 5, 'Order lines', 'SALES', 0, 2,
null,
'select L.LINE_NO, P.NAME PRODUCT, L.QUANTITY, L.UNIT_PRICE, L.AMOUNT from ORDER_LINES L, PRODUCTS P where P.PRODUCT_ID = L.PRODUCT_ID and L.ORDER_ID = :ORDER_ID order by L.LINE_NO',
null,
null);

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (7, -1, 'Top customers in period', 'MGMT', 50, 4,
'delete from TOP_CUSTOMERS;
insert into TOP_CUSTOMERS (CUST_ID, ORDERS, REVENUE) select CUST_ID, count(*), sum(AMOUNT) from ORDERS where ORDER_DATE between :START_DATE and :END_DATE group by CUST_ID;
commit;',
'select T.CUST_ID, C.NAME, C.REGION, T.ORDERS, T.REVENUE from TOP_CUSTOMERS T, CUSTOMERS C where C.CUST_ID = T.CUST_ID order by T.REVENUE desc',
'insert into RUNLOG (NODE_ID, MSG, LOGGED) values (7, ''top customers shown'', sysdate);
commit;',
null);

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (8, -1, 'Users', 'ADM', 100, 5,
null,
'select UNAME, UGROUP from VTUSER order by UNAME',
null,
null);

insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT, AFTERSCRIPT, VISIBLEFIELDS)
values (9, 7, 'Orders in period of customer', 'MGMT', 50, 1,
null,
'select ORDER_ID, ORDER_DATE, STATUS, AMOUNT from ORDERS where CUST_ID = :CUST_ID and ORDER_DATE between :START_DATE and :END_DATE order by ORDER_DATE',
null,
null);

-- Lookup lists: the lines shown (USRVAL) and the values bound (SYSVAL), matched by
-- line number.
insert into UDDLKUP (RECORDID, PARAMNAME, USRVAL, SYSVAL)
values (1, 'LIKE_REGION', 'North
South
East
West', 'NORTH
SOUTH
EAST
WEST');

insert into UDDLKUP (RECORDID, PARAMNAME, USRVAL, SYSVAL)
values (5, 'STATUS', 'Open
Shipped
Invoiced
Cancelled', 'OPEN
SHIPPED
INVOICED
CANCELLED');
