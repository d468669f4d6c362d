select a /* multi
line */ from

t where x = 'it''s' -- note
and y = 1.5E3 and z = :bind;
