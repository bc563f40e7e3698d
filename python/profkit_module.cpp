// The extension module profkit._profkit: libprofkit's Profile and Transaction for Python,
// names and values as bytes. The package's __init__.py builds the Python interface over it
// (text encodings, mappings, context managers).
//
// A profkit::Error becomes profkit.Error (profkit/_errors.py, an OSError) with the engine's
// code and the profile's path as its attributes code and filename. The words are decoded
// as UTF-8 with undecodable bytes escaped (a name in the profile's code page may be in
// them), so that raising never fails. The engine's work runs without the GIL.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "profkit/profkit.h"

namespace py = pybind11;

namespace {

// The test is on the optional, not on the string, so a value of no bytes becomes b"" and None is
// left to mean that there is no value.
py::object BytesOrNone(const std::optional<std::string>& value) {
  if (!value) return py::none();
  return py::bytes(*value);
}

// Creates Python objects, so it must run with the GIL held: callers pass it the finished result of
// Engine, not a call made inside the work.
py::list BytesList(const std::vector<std::string>& names) {
  py::list list;
  for (const std::string& name : names) list.append(py::bytes(name));
  return list;
}

// The returned words are the keys RaiseError looks up in CLASSES of profkit._errors and also the
// last argument of the exception, so a changed word here must be changed there as well.
const char* KindName(profkit::ErrorKind kind) {
  switch (kind) {
    case profkit::ErrorKind::kNotFound:
      return "not-found";
    case profkit::ErrorKind::kInUse:
      return "in-use";
    case profkit::ErrorKind::kDamaged:
      return "damaged";
    case profkit::ErrorKind::kNewerFormat:
      return "newer-format";
    case profkit::ErrorKind::kInvalidArgument:
      return "invalid-argument";
    case profkit::ErrorKind::kNoMemory:
      return "no-memory";
    case profkit::ErrorKind::kEngine:
      return "engine";
    case profkit::ErrorKind::kHost:
      return "host";
    case profkit::ErrorKind::kOther:
      break;
  }
  // Reached by kOther and by a value outside the cases above, so the result is never null.
  return "other";
}

// Raises the package's Error for e (the class its kind names), with filename (empty: the
// Error's own path, else None).
[[noreturn]] void RaiseError(const profkit::Error& e, std::string filename) {
  // The path the Error carries wins over the caller's; filename is the fallback for an Error
  // without one.
  if (!e.path().empty()) filename = e.path();
  const char* what = e.what();
  // The decoder returns a new reference, which reinterpret_steal takes over without counting it
  // again. An undecodable byte such as 0x84 appears in the message as the four characters \x84.
  py::object message = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeUTF8(what, static_cast<Py_ssize_t>(std::char_traits<char>::length(what)),
                           "backslashreplace"));
  // A null result means that Python has already set its own exception, for instance for lack of
  // memory; error_already_set picks that one up and carries it instead.
  if (!message) throw py::error_already_set();
  py::module_ errors = py::module_::import("profkit._errors");
  const char* kind = KindName(e.kind());
  // This is Python's dict.get with a default: a kind that has no class of its own in CLASSES is
  // raised as the base Error.
  py::object type = errors.attr("CLASSES").attr("get")(kind, errors.attr("Error"));
  py::object file = py::none();
  if (!filename.empty()) {
    // Decoded by the file system's rules rather than as UTF-8, so the attribute has the form
    // Python's own file functions use for the same path.
    file = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(
        filename.data(), static_cast<Py_ssize_t>(filename.size())));
    if (!file) throw py::error_already_set();
  }
  // Calling the class builds the exception, so its constructor must accept these four arguments in
  // this order: message, code, file name or None, kind.
  py::object instance = type(message, e.code(), file, kind);
  // The exception must be set before the throw: error_already_set fetches Python's current error
  // when constructed, and pybind11 sets it again when the call returns to Python.
  PyErr_SetObject(type.ptr(), instance.ptr());
  throw py::error_already_set();
}

// Runs work without the GIL; a profkit::Error it throws is raised as the package's Error
// naming filename.
template <typename Work>
auto Engine(const std::string& filename, Work work) -> decltype(work()) {
  // The release object lives inside the try block, so unwinding destroys it and takes the GIL back
  // before the catch body runs. RaiseError depends on that, since it creates Python objects. For
  // the same reason work must touch no Python object and must return plain C++ data; callers
  // convert the result after Engine has returned.
  try {
    py::gil_scoped_release release;
    return work();
  } catch (const profkit::Error& e) {
    RaiseError(e, filename);
  }
}

// The same with the GIL held: for reads served from the Profile's indexed contents, where
// giving the GIL up and taking it back would cost more than the read.
template <typename Work>
auto Quick(const std::string& filename, Work work) -> decltype(work()) {
  // Takes the same kind of work as Engine and translates errors the same way, so a method can move
  // from one to the other by changing the name, provided its work uses no Python objects.
  try {
    return work();
  } catch (const profkit::Error& e) {
    RaiseError(e, filename);
  }
}

// Decodes names in a profile's code page. A single-byte code page whose first 128 bytes are
// ASCII (cp850, latin-1, cp437...) is decoded through a table made once from the codec:
// an ASCII name is copied as it is, another one looked up byte by byte. Any other encoding
// goes through its codec for each name.
class NameDecoder {
 public:
  // Keeps the pointer, not a copy, so the encoding's text must outlive the decoder. The methods
  // below build one as a local from their own argument, which lasts for the call.
  explicit NameDecoder(const char* encoding) : encoding_(encoding) {
    // Both statics are shared by all decoders in the process, and the mutex guards the map. The
    // key is the encoding's spelling, so "latin-1" and "latin1" get a table each. A table found
    // invalid is kept too, which saves testing that codec again.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Table>> tables;
    std::lock_guard guard(lock);
    auto& table = tables[encoding];
    if (!table) table = MakeTable(encoding);
    table_ = table;
  }

  py::object operator()(const std::string& name) const {
    // No usable table: the codec decodes the whole name at once, as a multi-byte code page needs.
    // With "strict", a name it can't decode raises Python's own error, such as UnicodeDecodeError.
    if (!table_->valid) {
      PyObject* s = PyUnicode_Decode(name.data(), static_cast<Py_ssize_t>(name.size()),
                                     encoding_, "strict");
      if (s == nullptr) throw py::error_already_set();
      return py::reinterpret_steal<py::object>(s);
    }
    // MakeTable has checked that bytes below 0x80 stand for themselves in this encoding, so a name
    // made of these alone needs no lookup. An empty name takes this way too.
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    if (ascii) return py::reinterpret_steal<py::object>(
        PyUnicode_DecodeASCII(name.data(), static_cast<Py_ssize_t>(name.size()), "strict"));
    std::vector<Py_UCS4> points;
    points.reserve(name.size());
    // The unsigned type matters: as a signed char, byte 0x84 would index at -124 instead of 132.
    // In cp850 that entry holds U+00E4, so the byte becomes one code point.
    for (unsigned char c : name) points.push_back(table_->points[c]);
    // The points are handed over as four-byte units, but Python stores the string in the narrowest
    // form that holds its largest character, so it equals and hashes like the same text from a
    // codec.
    PyObject* s = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, points.data(),
                                            static_cast<Py_ssize_t>(points.size()));
    if (s == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(s);
  }

 private:
  // Points are meaningful only while valid is true; when MakeTable stops early, the entries after
  // the failing byte stay 0.
  struct Table {
    bool valid = false;
    Py_UCS4 points[256] = {};
  };

  // Decodes each of the 256 bytes alone and gives up at the first that doesn't fit. A multi-byte
  // encoding drops out this way: in UTF-8, byte 0x80 alone is an error. So does cp1252, which
  // leaves 0x81 undefined; its names then go through the codec.
  static std::shared_ptr<const Table> MakeTable(const char* encoding) {
    auto table = std::make_shared<Table>();
    table->valid = true;
    for (int b = 0; b < 256 && table->valid; ++b) {
      const char byte = static_cast<char>(b);
      PyObject* s = PyUnicode_Decode(&byte, 1, encoding, "strict");
      if (s == nullptr) {
        // The failure is an answer here, not an error to report. Left set, the exception would
        // disturb the Python calls that follow.
        PyErr_Clear();
        table->valid = false;
        break;
      }
      // The length is tested first, so ReadChar isn't asked for a character of an empty string.
      // Below 0x80 the character must equal the byte, which the ASCII shortcut relies on: cp037
      // fails at 0x04, which it decodes to U+009C.
      table->valid = PyUnicode_GetLength(s) == 1 && (b >= 0x80 || PyUnicode_ReadChar(s, 0) ==
                                                                       static_cast<Py_UCS4>(b));
      if (table->valid) table->points[b] = PyUnicode_ReadChar(s, 0);
      // PyUnicode_Decode gave a new reference for this byte; without this release each pass would
      // leak one string.
      Py_DECREF(s);
    }
    return table;
  }

  const char* encoding_;
  std::shared_ptr<const Table> table_;
};

// A Transaction that Python can hold: begun on construction, ended by commit or rollback
// (or by the destructor, which discards).
struct PyTransaction {
  // Held by pointer so that the struct can be moved, as the factory in py::init returns it by
  // value.
  std::unique_ptr<profkit::Transaction> transaction;
  // A copy of the profile's path, used to name the file when commit or rollback fails.
  std::string path;
};

}  // namespace

PYBIND11_MODULE(_profkit, m) {
  m.doc() = "profkit's profile engine, names and values as bytes (use the profkit package)";
  m.attr("__version__") = profkit::Version();

  using profkit::Profile;
  py::class_<Profile>(m, "Profile", "An open profile file (names and values as bytes).")
      .def_static(
          "open",
          [](const std::string& path, bool edit) {
            // No Profile exists yet, so errors are named after the argument. The opened Profile is
            // returned by value and pybind11 moves it into the Python object.
            return Engine(path, [&] {
              return Profile::Open(path, edit ? profkit::Access::kEdit : profkit::Access::kRead);
            });
          },
          py::arg("path"), py::arg("edit") = false,
          "Opens the profile at path for reading, or for editing (edit=True: a missing file "
          "is created).")
      .def_property_readonly("path", &Profile::path, "The path given to open.")
      .def_property_readonly("editable", &Profile::editable, "True when opened for editing.")
      .def_property_readonly("is_open", &Profile::is_open, "True until closed.")
      .def(
          "applications",
          [](const Profile& p) {
            return BytesList(Engine(p.path(), [&] { return p.Applications(); }));
          },
          "The application names in chain order.")
      .def(
          "has_application",
          [](const Profile& p, const std::string& app) {
            return Quick(p.path(), [&] { return p.HasApplication(app); });
          },
          py::arg("app"), "Whether the application is there.")
      .def(
          "size", [](const Profile& p) { return Quick(p.path(), [&] { return p.Size(); }); },
          "The number of applications.")
      .def(
          "keys",
          [](const Profile& p, const std::string& app) {
            return BytesList(Engine(p.path(), [&] { return p.Keys(app); }));
          },
          py::arg("app"), "The key names of an application in chain order (empty: not there).")
      .def(
          "items",
          [](const Profile& p, const std::string& app) {
            const auto pairs = Engine(p.path(), [&] { return p.Items(app); });
            // Created at its full size with empty slots, so the loop must fill every one before
            // the list is returned.
            py::list list(pairs.size());
            for (size_t i = 0; i < pairs.size(); ++i) {
              list[i] = py::make_tuple(py::bytes(pairs[i].first), py::bytes(pairs[i].second));
            }
            return list;
          },
          py::arg("app"), "(key, value) pairs of an application in chain order, in one pass.")
      .def(
          "text_items",
          [](const Profile& p, const std::string& app, const char* encoding) {
            // Built before Engine runs, because making a table calls Python's codecs and needs the
            // GIL. The keys are decoded after Engine has returned, for the same reason.
            const NameDecoder decode(encoding);
            const auto pairs = Engine(p.path(), [&] { return p.Items(app); });
            py::list list(pairs.size());
            for (size_t i = 0; i < pairs.size(); ++i) {
              // Only the key is decoded; the value stays bytes, since it may hold binary data.
              list[i] = py::make_tuple(decode(pairs[i].first), py::bytes(pairs[i].second));
            }
            return list;
          },
          py::arg("app"), py::arg("encoding"),
          "(key, value) pairs of an application in chain order, the keys decoded.")
      .def(
          "text_applications",
          [](const Profile& p, const char* encoding) {
            const NameDecoder decode(encoding);
            const auto names = Engine(p.path(), [&] { return p.Applications(); });
            py::list list(names.size());
            for (size_t i = 0; i < names.size(); ++i) list[i] = decode(names[i]);
            return list;
          },
          py::arg("encoding"), "The application names in chain order, decoded.")
      .def(
          "find",
          [](const Profile& p, py::bytes app, py::bytes key) -> py::object {
            char* a = nullptr;
            char* k = nullptr;
            Py_ssize_t an = 0, kn = 0;
            // Yields pointers into the bytes objects themselves, without a copy. They stay valid
            // because app and key, taken by value, hold a reference to each object until the call
            // ends.
            PyBytes_AsStringAndSize(app.ptr(), &a, &an);
            PyBytes_AsStringAndSize(key.ptr(), &k, &kn);
            const std::optional<std::string> value = Quick(p.path(), [&] {
              return p.Find(std::string_view(a, static_cast<size_t>(an)),
                            std::string_view(k, static_cast<size_t>(kn)));
            });
            if (!value) return py::none();
            return py::bytes(*value);
          },
          py::arg("app"), py::arg("key"),
          "The value's bytes, or None (also for a name no profile can hold).")
      .def(
          "get",
          [](const Profile& p, const std::string& app, const std::string& key) {
            return BytesOrNone(Engine(p.path(), [&] { return p.Get(app, key); }));
          },
          py::arg("app"), py::arg("key"), "The value's bytes, or None.")
      .def(
          "get_text",
          [](const Profile& p, const std::string& app, const std::string& key) {
            return BytesOrNone(Engine(p.path(), [&] { return p.GetText(app, key); }));
          },
          py::arg("app"), py::arg("key"),
          "A text value's bytes without its NUL, or None; a value that is not text is an Error.")
      .def(
          "set",
          [](Profile& p, const std::string& app, const std::string& key,
             const std::string& value) {
            // The arguments were copied into C++ strings during conversion, so the work reads no
            // Python memory while the GIL is released.
            Engine(p.path(), [&] { p.Set(app, key, value); });
          },
          py::arg("app"), py::arg("key"), py::arg("value"), "Stores the bytes as given.")
      .def(
          "set_text",
          [](Profile& p, const std::string& app, const std::string& key,
             const std::string& text) {
            Engine(p.path(), [&] { p.SetText(app, key, text); });
          },
          py::arg("app"), py::arg("key"), py::arg("text"), "Stores the text with a NUL.")
      .def(
          "delete",
          [](Profile& p, const std::string& app, const std::string& key) {
            return Engine(p.path(), [&] { return p.Delete(app, key); });
          },
          py::arg("app"), py::arg("key"), "Deletes a key; False when it was not there.")
      .def(
          "delete_application",
          [](Profile& p, const std::string& app) {
            return Engine(p.path(), [&] { return p.DeleteApplication(app); });
          },
          py::arg("app"), "Deletes an application and its keys; False when it was not there.")
      .def(
          "check",
          [](const Profile& p) {
            const auto problems = Engine(p.path(), [&] { return p.Check(); });
            // Filled after the check has finished and the GIL is held again; a file without
            // problems gives an empty list.
            py::list list;
            for (const profkit::Problem& problem : problems) {
              list.append(py::make_tuple(problem.offset, problem.message));
            }
            return list;
          },
          "The structural check of the file on disk: [(offset, message), ...].")
      .def(
          "close", [](Profile& p) { Engine(p.path(), [&] { p.Close(); }); },
          "Closes the profile; closing again does nothing.");

  // keep_alive: the Profile lives at least as long as a Transaction over it.
  py::class_<PyTransaction>(m, "Transaction", "The kept edits of a Profile.")
      .def(py::init([](Profile& p) {
             // Beginning the transaction can itself throw, and Engine then raises that as the
             // package's Error, leaving Python without a Transaction object.
             return Engine(p.path(), [&] {
               return PyTransaction{std::make_unique<profkit::Transaction>(p), p.path()};
             });
           }),
           py::arg("profile"), py::keep_alive<1, 2>(), "Begins a transaction on the profile.")
      .def_property_readonly(
          "pending", [](const PyTransaction& t) { return t.transaction->pending(); },
          "The number of edits kept.")
      .def_property_readonly(
          "active", [](const PyTransaction& t) { return t.transaction->active(); },
          "True until commit or rollback.")
      .def(
          "commit", [](PyTransaction& t) { Engine(t.path, [&] { t.transaction->Commit(); }); },
          "Writes the kept edits as one unit.")
      .def(
          "rollback",
          [](PyTransaction& t) { Engine(t.path, [&] { t.transaction->Rollback(); }); },
          "Discards the kept edits.");
}
