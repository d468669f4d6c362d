select decode(1, 2, 'x', date '2024-09-30') from dual;                  -- Oracle: 30-SEP-24
