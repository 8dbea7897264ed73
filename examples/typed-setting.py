import abx

with open("settings_secure.xml", "rb") as f:    # as adb pull gave it
    original = f.read()
assert abx.is_abx(original)                     # the magic, as file --mime-type -m abx.magic tells
store = abx.parse(original)
assert abx.serialize(store) == original         # the model carries this store: edits change only themselves
setting = next(s for s in store.iter("setting") if s.get("name") == "screen_off_timeout")
print(setting.attrib["value"], setting.types["value"])   # 30000 INT: an int, not the text "30000"
setting.attrib["value"] = 60000                 # stays an INT; a str would make it a STRING
with open("settings_secure.new.xml", "wb") as f:
    f.write(abx.serialize(store))
