"""The wall file as the door stores it: records of 492 bytes, newest first, each field a
length byte and then its capacity in bytes, zero after the text. For the end-to-end
tests and the benchmarks, which plant walls and read back what the programs saved."""

RECORD_SIZE = 492
# The fields of a record: offset of the length byte and the capacity after it.
FIELDS = {"name": (0, 35), "date": (36, 8), "time": (45, 5), "place": (51, 35)}
FIELDS.update({f"line{n}": (87 + (n - 1) * 81, 80) for n in range(1, 6)})


def encode_record(name, lines=(), date=b"01-02-95", time_of_day=b"10:20", place=b"Elsewhere"):
    """One record; fewer than five lines leave the rest empty. A text longer than its
    field is refused: a test that planted it would expect what the door cannot store."""
    texts = {"name": name, "date": date, "time": time_of_day, "place": place}
    texts.update({f"line{n}": line for n, line in enumerate(lines, start=1)})
    if len(lines) > 5:
        raise ValueError(f"{len(lines)} lines in a record of five")
    record = bytearray(RECORD_SIZE)
    for field, (offset, capacity) in FIELDS.items():
        text = texts.get(field, b"")
        if len(text) > capacity:
            raise ValueError(f"{field} of {len(text)} bytes in a field of {capacity}")
        record[offset] = len(text)
        record[offset + 1:offset + 1 + len(text)] = text
    return bytes(record)


def split_records(wall):
    """A wall file's records in order; a cut-off one at the end stays as it is."""
    return [wall[i:i + RECORD_SIZE] for i in range(0, len(wall), RECORD_SIZE)]


def decode_record(record):
    """Each field's text, by the field's name ("name", "date", "time", "place",
    "line1" to "line5"); a length beyond the field is cut at its capacity."""
    return {field: record[offset + 1:offset + 1 + min(record[offset], capacity)]
            for field, (offset, capacity) in FIELDS.items()}


def wall_names(wall):
    """The writers' names of a wall file's records, in order."""
    return [decode_record(record)["name"] for record in split_records(wall)]


def malformed(record):
    """What is wrong with a record as the door writes it: a length byte beyond its
    field, or a byte after the text that is not 0. Empty when it is well formed."""
    if len(record) != RECORD_SIZE:
        return f"a record of {len(record)} bytes"
    for field, (offset, capacity) in FIELDS.items():
        length = record[offset]
        if length > capacity:
            return f"{field} has length {length} in a field of {capacity}"
        if any(record[offset + 1 + length:offset + 1 + capacity]):
            return f"{field} has bytes after its text"
    return ""
