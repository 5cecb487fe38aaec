"""JSON as the game server double takes and sends it: NaN, Infinity and numbers beyond a double's
range (1e400, which JSON's grammar allows) are refused on the way in, and a value that is not JSON
raises on the way out, so that nothing the double stores or sends is other than JSON."""

import json
import math


def refuse_constant(name):
    raise ValueError(name)


def finite_float(text):
    value = float(text)
    if not math.isfinite(value):
        raise ValueError(text)
    return value


DECODER = json.JSONDecoder(parse_constant=refuse_constant, parse_float=finite_float)


def loads(text):
    """The value of `text` (str or UTF-8 bytes); ValueError when it is not strict JSON."""
    return DECODER.decode(text.decode("utf-8") if isinstance(text, (bytes, bytearray)) else text)


def dumps(value, **options):
    return json.dumps(value, allow_nan=False, **options)
