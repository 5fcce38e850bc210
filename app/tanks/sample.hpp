// The built-in sample booklet texts (read with the paste readers like any pasted table).
#pragma once

namespace zf::tanks {
extern const char* const kSampleSoundingText;
extern const char* const kSampleHeelText;
}  // namespace zf::tanks
