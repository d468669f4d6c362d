create table t8 (n number(5), name varchar2(10));
insert into t8 values (1, 'a');
-- each of these the engine answered where the server refuses it
select n from t8 where n;                                               -- ORA-00920: invalid relational operator
select case when n then 1 end from t8;                                  -- ORA-00920: invalid relational operator
select n from t8 where n is distinct from 2;                            -- ORA-00908: missing NULL keyword
select n, * from t8;                                                    -- ORA-00936: missing expression
select count(*) filter (where n > 0) from t8;                           -- ORA-00923: FROM keyword not found where expected
select * from t8 a join t8 b;                                           -- ORA-00905: missing keyword
insert or replace into t8 values (1, 'b');                              -- ORA-00925: missing INTO keyword
create view v8 (a, b) as select n from t8;                              -- ORA-01730: invalid number of column names specified
select 1e400 from dual;                                                 -- ORA-01426: numeric overflow
