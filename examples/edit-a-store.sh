adb pull /data/system/users/0/settings_secure.xml s.abx
pelorin --xml s.abx s.xml
vantrel --xml --types-from s.abx s.xml check.abx && cmp s.abx check.abx   # silent: nothing is lost
sed -i 's/"30000"/"60000"/' s.xml                       # the edit; any text or XML editor will do
vantrel --xml --types-from s.abx s.xml back.abx
cmp -l s.abx back.abx | wc -l                           # bytes that differ at the same offset
adb push back.abx /data/system/users/0/settings_secure.xml
