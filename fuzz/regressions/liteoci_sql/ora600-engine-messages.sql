create table t9 (n number(5), name varchar2(10));
-- each of these once gave ORA-00600 with the engine's message instead of the Oracle error in the comment
update t9 set (n, name) = (select 1 from dual);                         -- ORA-00947: not enough values
update t9 set (n) = (select 1, 2 from dual);                            -- ORA-00913: too many values
select * from t9 where (n, name) in ((1, 'a', 3));                      -- ORA-00913: too many values
with w (a, b) as (select 1 from dual) select * from w;                  -- ORA-32038: number of WITH clause column names does not match number of elements in select list
with r (x) as (select 1 from dual union all select row_number() over (order by x) from r where x < 3) select * from r;  -- ORA-32486: unsupported operation in recursive branch of recursive WITH clause
create table ts (n number) strict;                                      -- ORA-00922: missing or invalid option
