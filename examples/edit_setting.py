import os, pathlib, abx
store, new = pathlib.Path("settings_secure.xml"), pathlib.Path("settings_secure.xml.new")
root = abx.parse(store.read_bytes())
next(e for e in root.iter("setting") if e.get("name") == "screen_off_timeout").set("value", 60000, type="INT")
new.write_bytes(abx.serialize(root)); os.replace(new, store)  # the old store stays whole until then
