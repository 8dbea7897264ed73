"""The Python module abx: the tools' bytes in both directions, the errors with the tools'
messages, any bytes-like input, a large document, and threads converting at once."""

import importlib.metadata
import mmap
import os
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

import pytest

import abx

EXAMPLE = os.environ["ABX_EXAMPLE"]


def example_text():
    with open(EXAMPLE, "rb") as f:
        return f.read()


def tool_bytes():
    """What vantrel and then pelorin write for the example."""
    with tempfile.TemporaryDirectory() as scratch:
        stream, text = os.path.join(scratch, "a.abx"), os.path.join(scratch, "a.xml")
        subprocess.run([os.environ["ABX_VANTREL"], EXAMPLE, stream], check=True, capture_output=True)
        subprocess.run([os.environ["ABX_PELORIN"], stream, text], check=True, capture_output=True)
        with open(stream, "rb") as s, open(text, "rb") as t:
            return s.read(), t.read()


def test_the_example_gives_the_tools_bytes():
    stream, text = tool_bytes()
    assert abx.from_xml(example_text()) == stream
    assert abx.from_xml(example_text().decode("utf-8")) == stream
    assert abx.to_xml(stream) == text
    assert abx.to_xml(abx.from_xml(text)) == text  # the tools' text is a fixed point


def test_the_version_is_the_release():
    try:
        assert importlib.metadata.version("abx-tools") == abx.__version__
    except importlib.metadata.PackageNotFoundError:
        pytest.skip("the module is not installed as a package")


def test_is_abx_tests_the_magic():
    stream = abx.from_xml("<a/>")
    for data in (stream, bytearray(stream), memoryview(b"x" + stream)[1:], b"ABX\0"):
        assert abx.is_abx(data)
    for data in (b"", b"ABX", b"ABX\1", b"<a/>", abx.to_xml(stream)):
        assert not abx.is_abx(data)
    with pytest.raises(TypeError):
        abx.is_abx("ABX\0")


def test_any_bytes_like_object():
    stream = abx.from_xml(example_text())
    expected = abx.to_xml(stream)
    with tempfile.TemporaryFile() as f:
        f.write(stream)
        f.flush()
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
            assert abx.to_xml(mapped) == expected
    for data in (bytearray(stream), memoryview(stream), memoryview(b"xx" + stream)[2:]):
        assert abx.to_xml(data) == expected
    assert abx.from_xml(bytearray(b"<a/>")) == abx.from_xml("<a/>")
    with pytest.raises(TypeError):
        abx.to_xml("<a/>")
    with pytest.raises(BufferError):
        abx.to_xml(memoryview(stream)[::2])


TWO_ROOTS = bytes.fromhex("41425800 10 32ffff000161 330000 32ffff000162 330001 11")


def test_multi_root_keeps_every_top_level_element():
    assert abx.to_xml(TWO_ROOTS, multi_root=True) == b"<root>\n  <a/>\n  <b/>\n</root>\n"
    with pytest.raises(abx.DecodeError, match=r"^Multiple root elements found \(use -mr to keep them all\)$"):
        abx.to_xml(TWO_ROOTS)


@pytest.mark.parametrize("stream, message", [
    ("414258", "Invalid magic number"),
    ("41425800 10 32ffff000161 330000", "Could not read byte"),
    ("41425800 10 32ffff000161 32ffff000162 330000", "Mismatched END_TAG"),
    ("41425800 10 11", "No root element found"),
])
def test_decode_errors(stream, message):
    with pytest.raises(abx.DecodeError) as error:
        abx.to_xml(bytes.fromhex(stream))
    assert str(error.value) == message
    assert isinstance(error.value, ValueError)


@pytest.mark.parametrize("text, message", [
    ("", "Expected opening tag"),
    ("<a></b>", "Mismatched closing tag"),
    ("<a><b/>", "Unclosed element"),
    ("<a/><b/>", "Multiple root elements found"),
    ("<a>" + "x" * 65536 + "</a>", "String longer than 65535 bytes"),
])
def test_parse_errors(text, message):
    with pytest.raises(abx.ParseError) as error:
        abx.from_xml(text)
    assert str(error.value) == message
    assert isinstance(error.value, ValueError)


def test_a_str_that_is_not_unicode_text_is_refused():
    with pytest.raises(UnicodeEncodeError):
        abx.from_xml("<a b='\ud800'/>")


def large_document(records, tag="setting"):
    """Text in pelorin's form, so that it comes back byte for byte."""
    lines = [f'  <{tag} id="{i}" name="name{i % 5000}" value="{i * 7}">text {i}</{tag}>\n' for i in range(records)]
    return b"<settings>\n" + "".join(lines).encode() + b"</settings>\n"


def test_a_large_document_round_trips():
    text = large_document(300_000)  # about 20 MB, many times every buffer
    stream = abx.from_xml(text)
    assert len(stream) < len(text)
    assert abx.to_xml(stream) == text


def test_four_threads_give_the_results_of_one():
    texts = [large_document(20_000 + 5_000 * n, f"t{n}") for n in range(8)]
    alone = [abx.to_xml(abx.from_xml(t)) for t in texts]
    with ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(lambda t: abx.to_xml(abx.from_xml(t)), texts))
    assert together == alone == texts


# An element with an INT, a HEX_INT, a TRUE_VALUE, an INTERNED_STRING and a FLOAT of more digits
# than the text shows: n=7 h=ff t=true s=x f=0.1 (the float 0.1).
TYPED = bytes.fromhex(
    "41425800 10 32ffff000161"
    " 6fffff00016e 00000007  7fffff000168 000000ff  cfffff000174"
    " 3fffff000173 ffff000178  afffff000166 3dcccccd"
    " 330000 11")


def test_types_from_gives_back_the_original_and_keeps_types_through_an_edit():
    text = abx.to_xml(TYPED)
    assert text == b'<a n="7" h="ff" t="true" s="x" f="0.100000"/>\n'
    assert abx.from_xml(text, types_from=TYPED) == TYPED
    assert abx.from_xml(text.decode(), types_from=memoryview(TYPED)) == TYPED
    edited = abx.from_xml(text.replace(b'n="7"', b'n="8"').replace(b'h="ff"', b'h="zz"'), types_from=TYPED)
    assert bytes.fromhex("6fffff00016e 00000008") in edited  # still an INT
    assert bytes.fromhex("2fffff000168 00027a7a") in edited  # no longer hexadecimal: a string
    assert bytes.fromhex("afffff000166 3dcccccd") in edited  # unchanged: the same bits
    assert abx.to_xml(edited) == b'<a n="8" h="zz" t="true" s="x" f="0.100000"/>\n'
    assert abx.from_xml(text) != TYPED                     # without the original: strings


def test_types_from_an_invalid_stream_names_it():
    with pytest.raises(abx.DecodeError) as error:
        abx.from_xml("<a/>", types_from=b"ABX")
    assert str(error.value) == "Original stream: Invalid magic number"


@pytest.mark.parametrize("xml, line, column, offset", [(False, 2, 8, 11), (True, 2, 6, 9)])
def test_parse_errors_say_where(xml, line, column, offset):
    with pytest.raises(abx.ParseError) as error:
        abx.from_xml("<a>\n  <b></c>", xml=xml)
    assert (error.value.line, error.value.column, error.value.offset) == (line, column, offset)
    assert str(error.value).endswith(f" at line {line}, column {column}") == xml


def test_the_xml_mode_in_both_directions():
    text = '<a v="x &amp; &lt;y&gt; &quot;q&quot;&#9;&#xA;"> &#x20;1 &lt; 2&#xD; </a>'
    stream = abx.from_xml(text, xml=True)
    assert stream == abx.from_xml('<a v=\'x & <y> "q"\t\n\'><![CDATA[  1 < 2\r ]]></a>')
    written = abx.to_xml(stream, xml=True)
    assert written == b'<?xml version="1.0" encoding="UTF-8"?>\n<a v="x &amp; &lt;y> &quot;q&quot;&#x9;&#xA;">&#x20;&#x20;1 &lt; 2&#xD;&#x20;</a>\n'
    assert abx.from_xml(written, xml=True) == stream
    with pytest.raises(abx.DecodeError, match="^The text of element 'a' holds a byte, which XML 1.0 cannot carry"):
        abx.to_xml(abx.from_xml("<a>\x01</a>"), xml=True)
