begin
  if a > 0 then
    "Quoted" := q'[x]';
  end if;
end;
