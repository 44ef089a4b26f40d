# Qt 5 for the programs, found once.
include_guard(DIRECTORY)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Xml Network Test LinguistTools)
