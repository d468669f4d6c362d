-- Business rows written by hand (schema QORVEX), on which the program's checks rely.
-- :TODAY is the sample's anchor day; every date is counted back from it. The bulk
-- of the rows (customers 100-699, products 4-200, orders 1-4000, the STAFF schema)
-- comes from the generator.

connect QORVEX/QORVEX

-- The only customers whose names begin with "Arden".
insert into CUSTOMERS (CUST_ID, NAME, CITY, REGION, SEGMENT, CREATED) values (12, 'Arden Supplies', 'Leeds', 'NORTH', 'RETAIL', :TODAY - 900);
insert into CUSTOMERS (CUST_ID, NAME, CITY, REGION, SEGMENT, CREATED) values (13, 'Arden Logistics', 'York', 'NORTH', 'WHOLESALE', :TODAY - 700);
insert into CUSTOMERS (CUST_ID, NAME, CITY, REGION, SEGMENT, CREATED) values (14, 'Arden Marine', 'Bristol', 'SOUTH', 'RETAIL', :TODAY - 500);

insert into PRODUCTS (PRODUCT_ID, NAME, CATEGORY, UNIT_PRICE) values (1, 'Copper pipe 15mm', 'PIPES', 8.00);
insert into PRODUCTS (PRODUCT_ID, NAME, CATEGORY, UNIT_PRICE) values (2, 'Brass valve 22mm', 'VALVES', 45.70);
insert into PRODUCTS (PRODUCT_ID, NAME, CATEGORY, UNIT_PRICE) values (3, 'PTFE tape 12m', 'SEALANTS', 2.00);

insert into ORDERS (ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT) values (50001, 12, :TODAY - 10, 'OPEN', 120.00);
insert into ORDERS (ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT) values (50002, 12, :TODAY - 40, 'SHIPPED', 845.50);
insert into ORDERS (ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT) values (50003, 12, :TODAY - 200, 'INVOICED', 64.00);
insert into ORDERS (ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT) values (50004, 13, :TODAY - 5, 'OPEN', 300.00);
insert into ORDERS (ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT) values (50005, 14, :TODAY - 400, 'CANCELLED', 96.00);

insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50001, 1, 1, 10, 8.00, 80.00);
insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50001, 2, 3, 20, 2.00, 40.00);
insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50002, 1, 2, 15, 45.70, 685.50);
insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50002, 2, 1, 20, 8.00, 160.00);
insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50003, 1, 3, 32, 2.00, 64.00);
insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50004, 1, 1, 25, 8.00, 200.00);
insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50004, 2, 3, 50, 2.00, 100.00);
insert into ORDER_LINES (ORDER_ID, LINE_NO, PRODUCT_ID, QUANTITY, UNIT_PRICE, AMOUNT) values (50005, 1, 1, 12, 8.00, 96.00);
