select * from t where a = :a and b = ':x' -- :c
 order by 1