// A program on libprofkit: writes a few keys into a profile, two of them as one
// transaction, then lists everything in chain order and checks the file.
// Usage: profile_demo PROFILE
#include <profkit/profkit.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: profile_demo PROFILE\n";
    return 2;
  }
  try {
    profkit::Profile profile = profkit::Profile::Open(argv[1], profkit::Access::kEdit);
    profile.SetText("Desktop", "Wallpaper", "C:\\ZEL\\BLUE.BMP");
    {
      profkit::Transaction group(profile);  // nothing is written before Commit
      profile.SetText("Colors", "Background", "204 204 204");
      profile.Set("Colors", "Depth", std::string("\x08\x00", 2));
      group.Commit();
    }
    for (const std::string& app : profile.Applications()) {
      std::cout << "[" << app << "]\n";
      for (const std::string& key : profile.Keys(app)) {
        std::cout << key << " = " << profile.Get(app, key)->size() << " bytes\n";
      }
    }
    std::cout << "wallpaper: " << *profile.GetText("Desktop", "Wallpaper") << "\n"
              << "problems: " << profile.Check().size() << "\n"
              << "profkit " << profkit::Version() << "\n";
  } catch (const profkit::Error& e) {
    std::cerr << "profile_demo: " << e.what() << " (code " << e.code() << ")\n";
    return 1;
  }
  return 0;
}
