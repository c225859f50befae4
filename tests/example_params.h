// The settings of the examples, as the nine fields of "param.dat" in file order:
// port 2, C:\OUT\ in front of the names sent, C:\IN\ and C:\DSZIN as receive
// directories, DSZ given its directory.
#pragma once
#include <string>
#include <vector>

inline std::vector<std::string> exampleFields() {
    return {"2", "0", "C:\\IN\\", "YES", "C:\\OUT\\", "C:\\DSZIN", "YES", "C:\\COMM", "C:\\STAGE"};
}
