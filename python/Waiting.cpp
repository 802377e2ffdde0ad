#include "python/Waiting.h"

#include <pybind11/pybind11.h>

#include <optional>

namespace py = pybind11;

namespace quorin::python {

void waitUnlocked(const std::function<bool()>& step, const std::function<void()>& interrupted) {
    while (!step()) {
        std::optional<py::error_already_set> signal; // releases what it holds under the lock by itself
        {
            py::gil_scoped_acquire lock;
            if (PyErr_CheckSignals() != 0)
                signal.emplace(); // taken from the interpreter; raised again below
        }
        if (signal) {
            if (interrupted)
                interrupted();
            throw *signal;
        }
    }
}

} // namespace quorin::python
