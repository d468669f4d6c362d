select date '9999-12-31' + 1 from dual;                                 -- ORA-01841: (full) year must be between -4713 and +9999, and not be 0
select date '9999-12-31' + numtodsinterval(1, 'DAY') from dual;         -- ORA-01841: (full) year must be between -4713 and +9999, and not be 0
select date '2024-01-01' + numtoyminterval(100000, 'YEAR') from dual;   -- ORA-01841: (full) year must be between -4713 and +9999, and not be 0
select date '0001-01-01' - 1 from dual;                                 -- ORA-01841: (full) year must be between -4713 and +9999, and not be 0
select numtodsinterval(1000000000, 'DAY') from dual;                    -- ORA-01873: the leading precision of the interval is too small
