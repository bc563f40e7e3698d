# make          build the five programs into build/bin (needs a C++20 compiler and CMake;
#               prftool load reads JSON when the header-only nlohmann-json3-dev is there)
# make test     install what the tests need when it is missing (.ci/deps: Debian's
#               packages, as root or through sudo), then build and run every test, again
#               under ASan and UBSan (build-asan/), under ThreadSanitizer (build-tsan/),
#               then the clang build with the fuzz targets (build-clang/)
# make bench    build and run the benchmarks (build-bench/; needs Google Benchmark)
# make demo     build, then run the bundled example into build/demo
# make install  build, then install into PREFIX (default /usr/local), under DESTDIR when set
# make package  build, then the Debian packages build/profkit_<version>_<arch>.deb,
#               libprofkit<soversion>_... and libprofkit-dev_...
BUILD      := build
ASAN_BUILD := build-asan
TSAN_BUILD := build-tsan
CLANG_BUILD:= build-clang
BENCH_BUILD:= build-bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
MAKEFLAGS  += --no-print-directory

# Whether the build directory also builds the tests: off for make, on for make test. Every
# configure says it, so a build directory used by make test and then by make does not keep
# building the tests (nor the other way round).
TESTS      ?= OFF

.PHONY: all deps test test-plain test-asan test-tsan test-clang bench demo install package clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROFKIT_TESTS=$(TESTS)
	cmake --build $(BUILD) -j$(JOBS)

# What the tests need beyond a compiler, make and CMake: installed on a Debian machine when
# missing (as root or through sudo), else the apt-get line to run is printed first.
deps:
	./.ci/deps

# The plain run first, then the sanitizer runs, also under make -j.
test: deps
	$(MAKE) test-plain
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-clang

test-plain:
	$(MAKE) all TESTS=ON
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROFKIT_SANITIZE=ON -DPROFKIT_TESTS=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# ThreadSanitizer over the whole suite: the engines of threads that run at once (the
# library's threads test) must share nothing mutable. A report fails the test it came from.
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROFKIT_TSAN=ON -DPROFKIT_TESTS=ON
	cmake --build $(TSAN_BUILD) -j$(JOBS)
	ctest --test-dir $(TSAN_BUILD) --output-on-failure -j$(JOBS)

# The fuzz build with clang: a sanitizer build whose code carries the fuzzer's coverage. Its
# default target builds the programs, the tests and the fuzz targets; ctest runs every test
# and each fuzz target over a fixed number of inputs (NAME_run).
test-clang:
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DPROFKIT_FUZZ=ON -DPROFKIT_TESTS=ON
	cmake --build $(CLANG_BUILD) -j$(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j$(JOBS)

bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPROFKIT_BENCH=ON -DPROFKIT_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	./bench/run.sh $(BENCH_BUILD)

demo: all
	./examples/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(CLANG_BUILD) $(BENCH_BUILD)

# make install PREFIX=/opt/profkit DESTDIR=/tmp/stage
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Needs dpkg-shlibdeps (dpkg-dev) for the package's dependencies.
package: all
	cmake --build $(BUILD) --target package
