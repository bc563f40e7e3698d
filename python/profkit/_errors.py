"""The exception of the profkit package.

The native module raises these (it imports this module when it translates a library
failure), so that they are plain Python classes with docstrings, pickled and documented
like any other.
"""


class Error(OSError):
    """A failure of the profkit library.

    ``str(error)`` says it in one line, naming the file; ``filename`` is the profile's path
    (None when the failure concerns no file); ``code`` is the profile engine's error code
    when the engine refused or failed (4354 no space, 4866 a read of the file failed, 5384 a
    write failed, ...), and 0 when the failure was found before the engine was asked or is
    not the engine's (no such file, a damaged file, a name too long, a profile opened for
    reading only).

    Encoding problems are not Errors: a name or a text that the profile's code page cannot
    hold raises UnicodeEncodeError, a value read back as text that is not in it
    UnicodeDecodeError (both UnicodeError, both ValueError).
    """

    code = 0
    filename = None
    kind = "other"

    def __init__(self, message, code=0, filename=None, kind=None):
        super().__init__(message)
        self.code = code
        self.filename = filename
        if kind is not None:
            self.kind = kind

    def __str__(self):
        return self.args[0] if self.args else ""

    def __reduce__(self):
        return (type(self), (str(self), self.code, self.filename, self.kind))


class ProfileNotFoundError(Error, FileNotFoundError):
    """The profile file is not there (opened for reading). Also a FileNotFoundError."""

    kind = "not-found"


class ProfileInUseError(Error):
    """Another program holds the profile (or, in this process, another Profile or another
    thread's transaction); a retry once it is done will do."""

    kind = "in-use"


class DamagedProfileError(Error):
    """The file is not a sound classic profile (prftool check says why; prftool repair
    recovers what it can into a new file)."""

    kind = "damaged"


class NewerFormatError(Error):
    """The file is a profile in the newer record-tagged format: convert it first (prfdown,
    or prftool convert)."""

    kind = "newer-format"


# The class raised for each kind the library reports; any other kind raises Error itself,
# with its kind attribute set ("invalid-argument", "no-memory", "engine", "host", "other").
CLASSES = {
    "not-found": ProfileNotFoundError,
    "in-use": ProfileInUseError,
    "damaged": DamagedProfileError,
    "newer-format": NewerFormatError,
}


# Shown and pickled as profkit.Error (and so on), where users find them.
for _cls in (Error, ProfileNotFoundError, ProfileInUseError, DamagedProfileError, NewerFormatError):
    _cls.__module__ = "profkit"
