import os, pathlib, abx
store, new = pathlib.Path("settings.abx"), pathlib.Path("settings.abx.new")
root = abx.parse(store.read_bytes())
next(e for e in root.iter("setting") if e.get("name") == "wifi_on").set("value", 0, type="INT")
new.write_bytes(abx.serialize(root)); os.replace(new, store)  # the old store stays whole until then
