x := 'a'; // c
{ open
still } (* more
*) 'it''s'#13#$0A 1.5e3 $FF
BEGIN end.