#pragma once
// Wildcards in the names to send, matched as DOS programs match them: * and ? in the last
// component, without letter case; "*.*" matches every name; hidden names (starting with a
// dot) never match.
#include <string>

bool hasWildcard(const std::string& component);
bool wildcardMatch(const std::string& pattern, const std::string& name);
