#include "sound/QJAsynchInitialiser.h"

#include "sound/QJAudioManager.h"

namespace talvik2d {

void QJAsynchInitialiser::main() { QJAudioManager::sharedManager(); }

} // namespace talvik2d
