#pragma once

namespace tallyvane {

class DefaultsStore;

// The runs without a window, status item or any other GUI object: a QCoreApplication, the central
// model and one task. Each returns the process's exit status.
namespace HeadlessModes {

// "--qualify-model-analysis": the record on standard output, pretty-printed with sorted keys and
// one line feed; nothing at all when it cannot be serialised. The model is not started.
int qualifyModelAnalysis(int argc, char** argv, DefaultsStore& defaults);

// "--weatherkit-qualification": writes "qualification/weatherkit-result.json" in the data folder
// and ends with status 0 whatever the outcome; neither the model nor any GUI object is made.
int weatherKitQualification(int argc, char** argv);

} // namespace HeadlessModes

} // namespace tallyvane
