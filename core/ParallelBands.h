#pragma once
// Pixel work split into independent bands, run on the machine's cores. Every band is computed by the
// same code whatever thread takes it, so results do not depend on the number of cores.

#include <functional>

// Runs work(band) once for every band in [0, bands). The calling thread takes part; progress(done)
// is called only on the calling thread, with the number of bands finished so far, so meters and
// windows are never touched from a worker.
void ParallelBands(int bands, const std::function<void(int band)>& work,
                   const std::function<void(int done)>& progress = {});

// The cores this process may run on, from its affinity: a process held to one core gains nothing from a
// second thread, which would only take turns with the first.
int UsableCores();
