"""abx.Attributes: an element's attribute values as a dict, made once and kept with the element.
Reads are a dict's; every change goes to the element first, in the types the element's rules give
(see abx.Element), and the dict then holds what the element holds."""

from typing import Any, Iterable, Tuple

from . import _abx


class Attributes(_abx.AttributeDict):  # type: ignore[misc,name-defined]
    """The live view of an element's attribute values (Element.attrib), in the stream's order: a
    dict whose changes are made to the element. Once the element has gone, a plain dict."""

    __slots__ = ()

    def __setitem__(self, key: Any, value: Any) -> None:
        _abx._set_through(self, key, value)

    def __delitem__(self, key: Any) -> None:
        _abx._delete_through(self, key)

    def pop(self, key: Any, *default: Any) -> Any:
        if len(default) > 1:
            raise TypeError(f"pop expected at most 2 arguments, got {1 + len(default)}")
        if key in self:
            value = dict.__getitem__(self, key)
            del self[key]
            return value
        if default:
            return default[0]
        raise KeyError(key)

    def popitem(self) -> Tuple[Any, Any]:
        if not self:
            raise KeyError("popitem(): dictionary is empty")
        key = next(reversed(self))
        value = dict.__getitem__(self, key)
        del self[key]
        return key, value

    def setdefault(self, key: Any, default: Any = None) -> Any:
        if key not in self:
            self[key] = default
        return dict.__getitem__(self, key)

    def update(self, other: Any = (), /, **extra: Any) -> None:
        # Read whole first: other may be this dict.
        pairs: Iterable[Tuple[Any, Any]] = [(key, other[key]) for key in other.keys()] if hasattr(other, "keys") else other
        for key, value in pairs:
            self[key] = value
        for key, value in extra.items():
            self[key] = value

    def clear(self) -> None:
        for key in list(self):
            del self[key]

    def __ior__(self, other: Any) -> "Attributes":
        self.update(other)
        return self

    def copy(self) -> "dict[Any, Any]":
        return dict(self)

    __copy__ = copy

    def __reduce__(self) -> Tuple[Any, ...]:
        return (dict, (dict(self),))


_abx._use_attributes(Attributes)
