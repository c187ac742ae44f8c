// What printouts tell the user when the printer's queue refuses a job.
#pragma once

class CPrinter;

namespace tarnwick {

// "The printout could not be sent to the printer: " and the queue's reason.
void ReportJobNotSent(const CPrinter& printer);

} // namespace tarnwick
