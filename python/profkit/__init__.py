"""Read and edit classic ZEL profile files through profkit's profile engine.

    import profkit
    with profkit.open("desk.ini", edit=True) as p:
        p["Desktop"]["Wallpaper"] = "C:\\ZEL\\BLUE.BMP"   # text: stored with its NUL
        p["Fonts"]["Size"] = b"\\x0c\\x00"                  # bytes: stored as given
        raw = p["Desktop"]["Wallpaper"]                    # bytes, as stored
        text = p.get_text("Desktop", "Wallpaper")          # str, without the NUL
        del p["Fonts"]["Size"]
        for app, keys in p.items():                        # chain order
            for key, value in keys.items():
                ...
        with p.transaction():                              # all or nothing, at the end
            p["A"]["k"] = "v"
        problems = p.check()                               # [(offset, message), ...]

A Profile is a read-only mapping (collections.abc.Mapping) of application names to
Application views; an Application is a mutable mapping (collections.abc.MutableMapping) of
key names to value bytes. ``p[name]`` gives the view of an application whether or not it
is there yet (assigning a key creates it); ``name in p``, ``p.get(name)``, ``len(p)`` and
iteration see only the applications that are there.

Names are str, encoded in the profile's code page (``encoding``, cp850 unless given; every
byte maps to a character, so any name reads back unchanged), or bytes taken as they are.
Values are str (text: stored encoded, with a final NUL) or bytes-like (stored as given);
anything else is a TypeError. A name that no profile can hold (empty, longer than 143
bytes, with a NUL, or not encodable) is simply not there when looked up.

Failures raise profkit.Error, an OSError whose ``code`` is the engine's error code (0 when
the failure is not the engine's), whose ``filename`` is the profile's path and whose
``kind`` says what sort of failure it is; a missing file raises ProfileNotFoundError (also a
FileNotFoundError), a file another program holds ProfileInUseError, a damaged one
DamagedProfileError, one in the newer format NewerFormatError, all of them profkit.Errors. See the
profkit library's documentation (profile.h, transaction.h) for the rules underneath.
"""

import os as _os
from collections.abc import ItemsView as _ItemsView
from collections.abc import Mapping as _Mapping
from collections.abc import MutableMapping as _MutableMapping
from collections.abc import ValuesView as _ValuesView

from . import _profkit
from ._errors import DamagedProfileError, Error, NewerFormatError, ProfileInUseError, ProfileNotFoundError

__version__ = _profkit.__version__

# open is the module's verb, called as profkit.open; it stays out of __all__ so that
# "from profkit import *" does not hide the builtin open.
__all__ = [
    "Error",
    "ProfileNotFoundError",
    "ProfileInUseError",
    "DamagedProfileError",
    "NewerFormatError",
    "Profile",
    "Application",
    "Transaction",
    "__version__",
]

# The longest name the engine answers for, in bytes.
MAX_NAME_BYTES = 143

# Incremented in every child that fork() makes: a Profile opened before the fork belongs to
# the parent (its lock, its view of the file), and refuses the child's calls.
_fork_generation = 0


def _after_fork_in_child():
    global _fork_generation
    _fork_generation += 1


_os.register_at_fork(after_in_child=_after_fork_in_child)


def _path_bytes(path):
    raw = _os.fsencode(path)  # TypeError for what is not a path
    if b"\0" in raw:
        raise ValueError("embedded null byte in the profile's path")
    return raw


def open(path, edit=False, encoding="cp850"):  # noqa: A001 - the module's verb
    """Opens the profile at path (str, bytes or os.PathLike).

    edit=False opens it for reading: a missing file is an Error (FileNotFoundError is not
    raised; the Error says "no such file"). edit=True opens it for editing: a missing file
    is created as an empty profile. encoding is the code page of names and texts.
    """
    raw = _path_bytes(path)
    if not isinstance(edit, bool):
        raise TypeError("edit is True or False, not %s" % type(edit).__name__)
    "".encode(encoding)  # LookupError now for an unknown encoding, before the file is touched
    return Profile(_profkit.Profile.open(raw, edit), encoding, _os.fsdecode(raw))


def _value_parts(value, encoding):
    """(is_text, bytes) of a value to store; TypeError for what is neither text nor bytes."""
    if isinstance(value, str):
        if "\0" in value:
            raise ValueError("a text value cannot hold a NUL (store bytes instead)")
        return True, value.encode(encoding)
    if isinstance(value, (bytes, bytearray, memoryview)):
        return False, bytes(value)
    raise TypeError("a value is str (text) or bytes-like, not %s" % type(value).__name__)


class Profile(_Mapping):
    """An open profile: a read-only mapping of application names to Application views."""

    def __init__(self, native, encoding, path):
        self._p = native
        self._encoding = encoding
        self._path = path
        self._generation = _fork_generation
        self._views = {}  # name -> its Application view, made once

    # -- names --------------------------------------------------------------------------

    def _native(self):
        if self._generation != _fork_generation:
            raise Error(
                "%s: profile opened before fork(); open it again in the child" % self._path,
                0,
                self._path,
            )
        return self._p

    def _name(self, name):
        """The bytes of a name to write; TypeError, UnicodeEncodeError as they come."""
        if isinstance(name, str):
            return name.encode(self._encoding)
        if isinstance(name, bytes):
            return name
        raise TypeError("a name is str or bytes, not %s" % type(name).__name__)

    def _lookup(self, name):
        """The bytes of a name to look up, or None when no profile can hold it."""
        if isinstance(name, str):
            try:
                raw = name.encode(self._encoding)
            except UnicodeEncodeError:
                return None
        elif isinstance(name, bytes):
            raw = name
        else:
            raise TypeError("a name is str or bytes, not %s" % type(name).__name__)
        if not raw or len(raw) > MAX_NAME_BYTES or b"\0" in raw:
            return None
        return raw

    def _text(self, raw):
        return raw.decode(self._encoding)

    # -- state --------------------------------------------------------------------------

    @property
    def path(self):
        """The profile's path, as given to open."""
        return self._path

    @property
    def encoding(self):
        """The code page of names and texts."""
        return self._encoding

    @property
    def editable(self):
        """True when opened with edit=True."""
        return self._p.editable

    @property
    def closed(self):
        """True once closed."""
        return not self._p.is_open

    def __repr__(self):
        return "<profkit.Profile %r mode=%r %s>" % (
            self._path,
            "edit" if self._p.editable else "read",
            "closed" if self.closed else "open",
        )

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Closes the profile (and its lock); closing again does nothing."""
        if self._generation != _fork_generation:
            return  # the parent's: the parent closes it
        self._p.close()

    # -- the mapping --------------------------------------------------------------------

    def __iter__(self):
        return iter(self._native().text_applications(self._encoding))

    def __len__(self):
        return self._native().size()

    def __contains__(self, app):
        raw = self._lookup(app)
        return raw is not None and self._native().has_application(raw)

    def __getitem__(self, app):
        """The application's view; it need not be there yet (assigning a key creates it).
        A name that no profile can hold is a KeyError."""
        try:
            return self._views[app]
        except (KeyError, TypeError):
            pass
        if self._lookup(app) is None:
            raise KeyError(app)
        view = self._views[app] = Application(self, app)
        return view

    def get(self, app, default=None):
        """The application's view when it is there, else default."""
        return Application(self, app) if app in self else default

    def items(self):
        """(name, Application) pairs in chain order."""
        return _ProfileItems(self)

    def values(self):
        """The Application views in chain order."""
        return _ProfileValues(self)

    def __delitem__(self, app):
        """Deletes the application with all its keys; KeyError when it is not there."""
        raw = self._lookup(app)
        if raw is None or not self._native().delete_application(raw):
            raise KeyError(app)

    def __eq__(self, other):
        if isinstance(other, Profile) and other is self:
            return True
        return _Mapping.__eq__(self, other)

    __hash__ = None

    # -- values by application and key ------------------------------------------------

    def value(self, app, key):
        """The value's bytes, or None when the key is not there."""
        a, k = self._lookup(app), self._lookup(key)
        if a is None or k is None:
            return None
        return self._native().find(a, k)

    def get_text(self, app, key):
        """The text value without its NUL, or None; a value that is not text is an Error."""
        a, k = self._lookup(app), self._lookup(key)
        if a is None or k is None:
            return None
        raw = self._native().get_text(a, k)
        return None if raw is None else self._text(raw)

    def set(self, app, key, value):
        """Stores bytes-like values as given, a str as text with its NUL."""
        is_text, raw = _value_parts(value, self._encoding)
        native = self._native()
        if is_text:
            native.set_text(self._name(app), self._name(key), raw)
        else:
            native.set(self._name(app), self._name(key), raw)

    def delete(self, app, key):
        """Deletes a key; False when it was not there."""
        a, k = self._lookup(app), self._lookup(key)
        if a is None or k is None:
            return False
        return self._native().delete(a, k)

    def check(self):
        """The structural check of the file as it is on disk: [(offset, message), ...]."""
        return self._native().check()

    def transaction(self):
        """Begins a transaction and returns it.

        The edits made until it ends are kept and written together when it commits, as one
        unit of the engine (all of them or, when one fails, none). Use it as a context
        manager (commits when the block ends normally, rolls back on an exception) or call
        commit() or rollback(). One at a time: beginning a second one while one is open is
        an Error (no nesting, no savepoints).
        """
        return Transaction(self)


class _ProfileItems(_ItemsView):
    def __iter__(self):
        p = self._mapping
        for name in p:
            yield name, p[name]


class _ProfileValues(_ValuesView):
    def __iter__(self):
        p = self._mapping
        for name in p:
            yield p[name]


class Application(_MutableMapping):
    """The keys of one application: a mutable mapping of key names to value bytes."""

    def __init__(self, profile, name):
        self._profile = profile
        self._name = name
        self._raw = profile._name(name)

    @property
    def name(self):
        """The application's name, as given."""
        return self._name

    @property
    def profile(self):
        """The Profile the view belongs to."""
        return self._profile

    def __repr__(self):
        return "<profkit.Application %r of %r>" % (self._name, self._profile.path)

    def __iter__(self):
        p = self._profile
        text = p._text
        return iter([text(k) for k in p._native().keys(self._raw)])

    def __len__(self):
        return len(self._profile._native().keys(self._raw))

    def _find(self, key):
        p = self._profile
        if p._generation != _fork_generation:
            p._native()  # raises
        if isinstance(key, str):
            try:
                raw = key.encode(p._encoding)
            except UnicodeEncodeError:
                return None
        elif isinstance(key, bytes):
            raw = key
        else:
            raise TypeError("a name is str or bytes, not %s" % type(key).__name__)
        return p._p.find(self._raw, raw)  # a name no profile can hold is not found

    def __contains__(self, key):
        return self._find(key) is not None

    def __getitem__(self, key):
        value = self._find(key)
        if value is None:
            raise KeyError(key)
        return value

    def get(self, key, default=None):
        """The value's bytes, or default when the key is not there."""
        value = self._find(key)
        return default if value is None else value

    def text(self, key, default=None):
        """The text value without its NUL, or default; a value that is not text is an Error."""
        value = self._profile.get_text(self._raw, key)
        return default if value is None else value

    def __setitem__(self, key, value):
        self._profile.set(self._raw, key, value)

    def __delitem__(self, key):
        if not self._profile.delete(self._raw, key):
            raise KeyError(key)

    def items(self):
        """(key, value bytes) pairs in chain order, read in one pass."""
        return _ApplicationItems(self)

    def values(self):
        """The value bytes in chain order, read in one pass."""
        return _ApplicationValues(self)

    def _pairs(self):
        p = self._profile
        return p._native().text_items(self._raw, p._encoding)

    def __eq__(self, other):
        if isinstance(other, _Mapping):
            return dict(self._pairs()) == dict(other.items())
        return NotImplemented

    __hash__ = None


class _ApplicationItems(_ItemsView):
    def __iter__(self):
        return iter(self._mapping._pairs())


class _ApplicationValues(_ValuesView):
    def __iter__(self):
        return iter([v for _, v in self._mapping._pairs()])


class Transaction:
    """The edits of a Profile kept until commit(); see Profile.transaction."""

    def __init__(self, profile):
        self._profile = profile
        self._native = _profkit.Transaction(profile._native())

    @property
    def pending(self):
        """The number of edits kept so far (0 once ended)."""
        return self._native.pending

    @property
    def active(self):
        """True until commit() or rollback()."""
        return self._native.active

    def commit(self):
        """Writes the kept edits as one unit: all of them, or (an Error) none."""
        self._native.commit()

    def rollback(self):
        """Discards the kept edits; nothing is written. Does nothing once ended."""
        self._native.rollback()

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, tb):
        if not self._native.active:
            return False
        if exc_type is None:
            self._native.commit()
        else:
            self._native.rollback()
        return False

    def __repr__(self):
        return "<profkit.Transaction of %r, %d pending%s>" % (
            self._profile.path,
            self.pending,
            "" if self.active else ", ended",
        )
