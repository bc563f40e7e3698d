// The extension module profkit._profkit: libprofkit's Profile and Transaction for Python,
// names and values as bytes. The package's __init__.py builds the Python interface over it
// (text encodings, mappings, context managers).
//
// profkit::Error becomes profkit._profkit.Error (re-exported as profkit.Error) with the
// engine's code as its attribute code.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>

#include "profkit/profkit.h"

namespace py = pybind11;

namespace {

py::object BytesOrNone(const std::optional<std::string>& value) {
  if (!value) return py::none();
  return py::bytes(*value);
}

py::list BytesList(const std::vector<std::string>& names) {
  py::list list;
  for (const std::string& name : names) list.append(py::bytes(name));
  return list;
}

// Runs the engine's work of a call with the GIL released, so that other Python threads run
// meanwhile (the Profile serializes threads that share it). Arguments are converted before,
// results after, while the GIL is held.
template <typename F>
auto WithoutGil(F work) {
  const py::gil_scoped_release released;
  return work();
}

// A Transaction that Python can hold: begun on construction, ended by commit or rollback
// (or by the destructor, which discards).
struct PyTransaction {
  std::unique_ptr<profkit::Transaction> transaction;
};

}  // namespace

PYBIND11_MODULE(_profkit, m) {
  m.doc() = "profkit's profile engine (use the profkit package)";
  m.attr("__version__") = profkit::Version();

  static py::exception<profkit::Error> error(m, "Error");
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const profkit::Error& e) {
      py::object type = py::reinterpret_borrow<py::object>(error.ptr());
      py::object instance = type(e.what());
      instance.attr("code") = e.code();
      PyErr_SetObject(error.ptr(), instance.ptr());
    }
  });

  py::class_<profkit::Profile>(m, "Profile")
      .def_static(
          "open",
          [](const std::string& path, bool edit) {
            return WithoutGil([&] {
              return profkit::Profile::Open(path,
                                            edit ? profkit::Access::kEdit : profkit::Access::kRead);
            });
          },
          py::arg("path"), py::arg("edit") = false)
      .def_property_readonly("path", &profkit::Profile::path)
      .def_property_readonly("editable", &profkit::Profile::editable)
      .def_property_readonly("is_open", &profkit::Profile::is_open)
      .def("applications",
           [](const profkit::Profile& p) {
             return BytesList(WithoutGil([&] { return p.Applications(); }));
           })
      .def("keys",
           [](const profkit::Profile& p, const py::bytes& app) {
             const std::string a(app);
             return BytesList(WithoutGil([&] { return p.Keys(a); }));
           })
      .def("get",
           [](const profkit::Profile& p, const py::bytes& app, const py::bytes& key) {
             const std::string a(app), k(key);
             return BytesOrNone(WithoutGil([&] { return p.Get(a, k); }));
           })
      .def("get_text",
           [](const profkit::Profile& p, const py::bytes& app, const py::bytes& key) {
             const std::string a(app), k(key);
             return BytesOrNone(WithoutGil([&] { return p.GetText(a, k); }));
           })
      .def("set",
           [](profkit::Profile& p, const py::bytes& app, const py::bytes& key,
              const py::bytes& value) {
             const std::string a(app), k(key), v(value);
             WithoutGil([&] { p.Set(a, k, v); });
           })
      .def("set_text",
           [](profkit::Profile& p, const py::bytes& app, const py::bytes& key,
              const py::bytes& text) {
             const std::string a(app), k(key), t(text);
             WithoutGil([&] { p.SetText(a, k, t); });
           })
      .def("delete",
           [](profkit::Profile& p, const py::bytes& app, const py::bytes& key) {
             const std::string a(app), k(key);
             return WithoutGil([&] { return p.Delete(a, k); });
           })
      .def("delete_application",
           [](profkit::Profile& p, const py::bytes& app) {
             const std::string a(app);
             return WithoutGil([&] { return p.DeleteApplication(a); });
           })
      .def("check",
           [](const profkit::Profile& p) {
             py::list problems;
             for (const profkit::Problem& problem : WithoutGil([&] { return p.Check(); })) {
               problems.append(py::make_tuple(problem.offset, problem.message));
             }
             return problems;
           })
      .def("close", [](profkit::Profile& p) { WithoutGil([&] { p.Close(); }); });

  // keep_alive: the Profile lives at least as long as a Transaction over it.
  py::class_<PyTransaction>(m, "Transaction")
      .def(py::init([](profkit::Profile& p) {
             return PyTransaction{std::make_unique<profkit::Transaction>(p)};
           }),
           py::keep_alive<1, 2>())
      .def_property_readonly("pending",
                             [](const PyTransaction& t) { return t.transaction->pending(); })
      .def("commit", [](PyTransaction& t) { WithoutGil([&] { t.transaction->Commit(); }); })
      .def("rollback", [](PyTransaction& t) { t.transaction->Rollback(); });
}
