// Stands in for the application as a plug-in scan worker, so that tests can script what a
// worker does. Started as "<this> --nolkstudio-scan-plugin <format> <candidate> <result file>",
// it reads the candidate as a script, one command a line:
//   exit <code>            leave with that code
//   abort                  die of SIGABRT
//   hang                   never end
//   touch <path>           create an empty file
//   wait-for <path>        wait until the path exists
//   record-result-path <path>   write the result file's path into that file
//   result                 write every following line into the result file, then leave with 0
// A script that ends without leaving exits with 0.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::string(argv[1]) != "--nolkstudio-scan-plugin")
        return 64;
    const std::string resultPath = argv[4];
    std::ifstream script(argv[3]);
    std::string line;
    while (std::getline(script, line))
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string argument;
        std::getline(words >> std::ws, argument);

        if (command == "exit")
            return std::atoi(argument.c_str());
        if (command == "abort")
            std::abort();
        if (command == "hang")
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        if (command == "touch")
            std::ofstream { argument };
        if (command == "wait-for")
            while (! exists(argument))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (command == "record-result-path")
            std::ofstream(argument) << resultPath;
        if (command == "result")
        {
            std::ofstream result(resultPath);
            result << script.rdbuf();
            return 0;
        }
    }
    return 0;
}
