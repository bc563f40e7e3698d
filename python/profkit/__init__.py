"""Read and edit classic ZEL profile files through profkit's profile engine.

    import profkit
    with profkit.open("desk.ini", edit=True) as p:
        p["Desktop"]["Wallpaper"] = "C:\\ZEL\\BLUE.BMP"   # text: stored with its NUL
        p["Fonts"]["Size"] = b"\\x0c\\x00"                  # bytes: stored as given
        raw = p["Desktop"]["Wallpaper"]                    # bytes, as stored
        text = p.get_text("Desktop", "Wallpaper")          # str, without the NUL
        del p["Fonts"]["Size"]
        for app in p:                                      # chain order
            for key in p[app]:
                ...
        with p.transaction():                              # all or nothing, at the end
            p["A"]["k"] = "v"
        problems = p.check()                               # [(offset, message), ...]

Names and texts are str, encoded in the profile's code page (``encoding``, cp850 unless
given; every byte maps to a character, so any name reads back unchanged); bytes are taken
as they are wherever a name or a value is expected. Failures raise profkit.Error, whose
``code`` is the engine's error code (0 when the failure is not the engine's). See the
profkit library's documentation (profile.h, transaction.h) for the rules underneath.
"""

from ._profkit import Error, __version__
from . import _profkit

__all__ = ["Error", "Profile", "Application", "Transaction", "open", "__version__"]


def open(path, edit=False, encoding="cp850"):  # noqa: A001 - the module's verb
    """Opens the profile at path for reading (edit=False: a missing file is an Error) or
    for editing (a missing file is created as an empty profile)."""
    return Profile(_profkit.Profile.open(str(path), edit), encoding)


class Profile:
    """An open profile: a mapping of application names to Application views."""

    def __init__(self, native, encoding):
        self._p = native
        self.encoding = encoding

    def _name(self, name):
        return name if isinstance(name, bytes) else str(name).encode(self.encoding)

    def _text(self, raw):
        return raw.decode(self.encoding)

    @property
    def path(self):
        return self._p.path

    @property
    def editable(self):
        return self._p.editable

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._p.close()

    def __iter__(self):
        return iter([self._text(n) for n in self._p.applications()])

    def __len__(self):
        return len(self._p.applications())

    def __contains__(self, app):
        return self._name(app) in self._p.applications()

    def __getitem__(self, app):
        """The application's view; it need not exist yet (assigning a key creates it)."""
        return Application(self, app)

    def __delitem__(self, app):
        if not self._p.delete_application(self._name(app)):
            raise KeyError(app)

    def get(self, app, key):
        """The value's bytes, or None."""
        return self._p.get(self._name(app), self._name(key))

    def get_text(self, app, key):
        """The text value without its NUL, or None; a value that is not text is an Error."""
        raw = self._p.get_text(self._name(app), self._name(key))
        return None if raw is None else self._text(raw)

    def set(self, app, key, value):
        """Stores bytes as given; a str as text with its NUL."""
        if isinstance(value, str):
            self._p.set_text(self._name(app), self._name(key), value.encode(self.encoding))
        else:
            self._p.set(self._name(app), self._name(key), bytes(value))

    def delete(self, app, key):
        """Deletes a key; False when it was not there."""
        return self._p.delete(self._name(app), self._name(key))

    def check(self):
        """The structural check of the file as it is on disk: [(offset, message), ...]."""
        return self._p.check()

    def transaction(self):
        """A context manager: the edits inside are kept and written when the block ends
        without an exception, as one unit of the engine (all of them or, when one fails,
        none); an exception discards them (nothing is written)."""
        return Transaction(self)


class Application:
    """The keys of one application: a mapping of key names to value bytes."""

    def __init__(self, profile, name):
        self._profile = profile
        self.name = name

    def _raw(self):
        return self._profile._name(self.name)

    def __iter__(self):
        p = self._profile
        return iter([p._text(k) for k in p._p.keys(self._raw())])

    def __len__(self):
        return len(self._profile._p.keys(self._raw()))

    def __contains__(self, key):
        return self._profile.get(self.name, key) is not None

    def __getitem__(self, key):
        value = self._profile.get(self.name, key)
        if value is None:
            raise KeyError(key)
        return value

    def __setitem__(self, key, value):
        self._profile.set(self.name, key, value)

    def __delitem__(self, key):
        if not self._profile.delete(self.name, key):
            raise KeyError(key)

    def items(self):
        return [(key, self[key]) for key in self]


class Transaction:
    """Groups the edits of a `with` block; see Profile.transaction."""

    def __init__(self, profile):
        self._profile = profile
        self._native = None

    @property
    def pending(self):
        return 0 if self._native is None else self._native.pending

    def __enter__(self):
        self._native = _profkit.Transaction(self._profile._p)
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is None:
            self._native.commit()
        else:
            self._native.rollback()
        return False
