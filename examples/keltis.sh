adb pull /data/system/users/0/settings_secure.xml s.abx
keltis s.abx get '//setting[@name="screen_off_timeout"]/@value'     # 30000
keltis s.abx type '//setting[@name="screen_off_timeout"]/@value'    # INT
keltis s.abx set '//setting[@name="screen_off_timeout"]/@value' 60000
keltis --types s.abx list 'setting[2]'                              # name:TYPE="value"
keltis s.abx --check
adb push s.abx /data/system/users/0/settings_secure.xml
