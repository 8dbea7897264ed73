import abx

with open("settings_secure.xml", "rb") as f:    # a store, as adb pull gives it
    stream = f.read()
text = abx.to_xml(stream, xml=True)             # bytes: pelorin --xml
back = abx.from_xml(text, xml=True, types_from=stream)   # vantrel --xml --types-from
assert back == stream                           # unedited: the same bytes
