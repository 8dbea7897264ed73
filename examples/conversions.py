import abx, mmap
with open("settings_secure.xml", "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
    text = abx.to_xml(data)                     # bytes: pelorin's text; multi_root=True as -mr
    same = abx.from_xml(text, types_from=data)  # with the original's types: vantrel --types-from
stream = abx.from_xml(text)                     # bytes: what vantrel writes; a str is read as UTF-8
xml = abx.to_xml(stream, xml=True)              # as pelorin --xml; abx.from_xml(xml, xml=True) as vantrel --xml
try: abx.from_xml("<a>\n<b></a>", xml=True)
except abx.ParseError as e: print(e.line, e.column, e.offset)   # 2 4 7
try: abx.to_xml(b"ABX")
except abx.DecodeError as e: print(e)           # Invalid magic number
