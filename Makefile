# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Tests side by side: three to a core, since the terminal tests mostly wait on their program.
TEST_JOBS  ?= $(shell echo $$(( 3 * $(JOBS) )))
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

PREFIX     ?= /usr/local
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps deps-test build build-asan run test test-asan bench fuzz format clean install \
        install-caps deb

all: build

# What building and running the programs needs (make run, make install, make deb); the tests
# and the benchmarks add their frameworks and tools (make test, make bench).
deps:
	scripts/install-deps

deps-test:
	scripts/install-deps --test

# Debug information as line tables only (-g1): a trace names file, line and function as with
# full information, and the build takes a third less time.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVOR_WERROR=ON \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The sanitizer build is clang's where clang and its sanitizers' runtime are installed (make
# test installs both): it compiles sanitized code in half the time g++ takes, and its warnings
# are errors as g++'s are in the normal build. Without them, g++ builds it.
$(ASAN_BUILD)/CMakeCache.txt:
	@mkdir -p $(ASAN_BUILD)
	@cxx=c++; \
	  if command -v clang++ >/dev/null 2>&1 && echo 'int main() {}' | \
	     clang++ -x c++ -fsanitize=address,undefined -o $(ASAN_BUILD)/probe - 2>/dev/null; then \
	    cxx=clang++; \
	  fi; rm -f $(ASAN_BUILD)/probe; \
	  echo "cmake -S . -B $(ASAN_BUILD) -DCMAKE_CXX_COMPILER=$$cxx (sanitizers)"; \
	  cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=$$cxx -DCMAKE_BUILD_TYPE=Debug \
	    -DKAVOR_SANITIZE=ON -DKAVOR_BENCH=OFF -DKAVOR_WERROR=ON

build-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Installs what is missing, builds, and starts the programmer on the simulated card, with the
# bench options in ARGS (make run ARGS="--sockets chips --virtual-clock").
run: deps build
	$(BUILD)/programmer-sim $(ARGS)

# Installs what is missing, builds, and runs every test: the normal build and its tests, then
# the sanitizer build's tests, then a format check. The sanitizer build is made while the
# normal build's tests run, on the processor time they leave (the idle scheduling class: the
# tests, which mostly wait on their programs, take the processors whenever they want them);
# its output is in $(ASAN_BUILD)/build.log, shown if it fails. A build configured before the
# test frameworks were installed (make run) is configured again, so that it finds them.
IDLE       := $(shell chrt --idle 0 true 2>/dev/null && echo "chrt --idle 0" || echo "nice -n 19")

test: deps-test
	@[ ! -f $(BUILD)/CMakeCache.txt ] || cmake $(BUILD) >/dev/null
	$(MAKE) build $(ASAN_BUILD)/CMakeCache.txt
	scripts/check-layers
	@echo "make: the sanitizer build goes on beside the tests (output in $(ASAN_BUILD)/build.log)"
	@$(IDLE) cmake --build $(ASAN_BUILD) -j $(JOBS) >$(ASAN_BUILD)/build.log 2>&1 & built=$$!; \
	  (cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(TEST_JOBS) \
	    -LE 'trap-long|stall-long'); tested=$$?; \
	  wait $$built || { cat $(ASAN_BUILD)/build.log; echo "make: the sanitizer build failed" >&2; \
	                    exit 1; }; \
	  echo "make: the sanitizer build is done"; [ $$tested = 0 ]
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --no-tests=error -j $(TEST_JOBS) -LE 'trap-long|stall-long'
	scripts/check-format

# The real cardtest's whole 27512 and 27101 reads through the port trap (tens of seconds).
.PHONY: test-trap-long
test-trap-long: build
	cd $(BUILD) && ctest --output-on-failure -L trap-long

# A terminal no longer read for 45 s in the middle of a 27512 write, on programmer-sim and
# through the port trap with the real programmer (about two minutes).
.PHONY: test-stall-long
test-stall-long: build
	cd $(BUILD) && ctest --output-on-failure -L stall-long

# A million random keys into each program on the bench, under the sanitizers, the streams
# side by side; prints the commands and screens each stream reached.
fuzz: deps-test build-asan
	cd $(ASAN_BUILD) && KAVOR_FUZZ_KEYS=1000000 ctest -R RandomKeysTest -j $(JOBS) --verbose

# The benchmarks are built here only, not by make build or make test.
bench: deps-test build
	@[ ! -f $(BUILD)/CMakeCache.txt ] || cmake $(BUILD) >/dev/null
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	for b in $(BUILD)/bench_*; do $$b; done

# Installs what make build built: the programs into $(PREFIX)/bin, their manual pages into
# $(PREFIX)/share/man/man1 and the README and the licence into $(PREFIX)/share/doc/kavor
# (DESTDIR honoured), where --help finds the README from wherever the program is installed.
# Run as a user, it builds first; as root (sudo make install) it neither configures nor
# compiles, so that nothing in the user's build tree becomes root's, and the list of the files
# installed (install_manifest.txt) is given back to the build tree's owner.
ROOT       := $(shell [ "$$(id -u)" = 0 ] && echo yes)

install:
ifneq ($(ROOT),yes)
	$(MAKE) build
endif
	@[ -f $(BUILD)/cmake_install.cmake ] || \
	  { echo "install: nothing built in $(BUILD): run make build first (as yourself)" >&2; exit 1; }
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)
	@[ "$(ROOT)" != yes ] || [ ! -f $(BUILD)/install_manifest.txt ] || \
	  chown "$$(stat -c %u:%g $(BUILD))" $(BUILD)/install_manifest.txt

# The Debian package, from a build of its own for /usr without the tests: every program, the
# manual pages, the README and the licence; its installation gives programmer, cardtest and
# kavor the port right, for the members of the group kavor. Lands in
# $(DEB_BUILD)/kavor_VERSION_ARCH.deb.
DEB_BUILD  ?= build-deb
deb: deps
	cmake -S . -B $(DEB_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_INSTALL_PREFIX=/usr -DKAVOR_TESTS=OFF -DKAVOR_BENCH=OFF -DKAVOR_WERROR=ON
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

# Gives the installed hardware programs (programmer, cardtest, kavor) what the package gives
# them, once: the right to the I/O ports and to real-time scheduling (for their pulse timing),
# for the members of the group kavor alone (made if missing): owner root, group kavor, mode
# 0750, then setcap (a chown would clear the capabilities). A rebuilt binary in build/ would
# need it again, the installed one keeps it until it is replaced.
SETCAP     := $(shell command -v setcap || ls /usr/sbin/setcap /sbin/setcap 2>/dev/null | head -n 1)
ADDGROUP   := $(shell command -v addgroup >/dev/null 2>&1 && echo "addgroup --quiet --system" || \
                echo "groupadd --system")
HARDWARE   := programmer cardtest kavor

install-caps:
	@[ -n "$(SETCAP)" ] || \
	  { echo "install-caps: setcap is missing (Debian package libcap2-bin)" >&2; exit 1; }
	getent group kavor >/dev/null || $(SUDO) $(ADDGROUP) kavor
	@for p in $(HARDWARE); do \
	  f=$(DESTDIR)$(PREFIX)/bin/$$p; \
	  if [ -f $$f ]; then \
	    echo "$$f: root:kavor 0750, cap_sys_rawio,cap_sys_nice+ep"; \
	    $(SUDO) chown root:kavor $$f && $(SUDO) chmod 0750 $$f && \
	      $(SUDO) $(SETCAP) cap_sys_rawio,cap_sys_nice+ep $$f || exit 1; \
	  else echo "install-caps: $$f is not installed (make install first)" >&2; exit 1; fi; \
	done
	@echo "install-caps: the members of the group kavor may now drive the card with $(HARDWARE);" \
	  "others use the -sim programs. sudo adduser USER kavor lets a user in (from their next login)."

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEB_BUILD)
