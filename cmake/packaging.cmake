# cpack -G DEB: one Debian package of everything cmake --install puts in
# place, under /usr. Its Depends are the shared libraries the programs and the
# Python module link (found by dpkg-shlibdeps: the C++ runtime, OpenMP, SLEEF,
# Open MPI when korva-mpi is built), PROJ and libnetcdf by name (korva opens
# them when first needed rather than linking them, so dpkg-shlibdeps does not
# see them: their packages are those that installed the libraries found at
# configure time, libproj25 and libnetcdf19 on Debian 12) and what the Python parts import: the
# module numpy, korva-plot numpy and matplotlib, korva-invert scipy. The module is built for one
# version of Python, so the package asks for that one.
set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VENDOR "the korva developers")
set(CPACK_PACKAGE_CONTACT "the korva developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "static deformation from slip on rectangular faults in half-spaces")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "korva computes displacements, strains, stresses and tilts from slip on buried rectangular faults in a "
       "homogeneous elastic half-space (Okada 1992) or in a layered half-space (tabulated point-source Green "
       "functions), with the programs korva, korva-mpi, korva-hsgrn, korva-grn, korva-coulomb, korva-plot and korva-invert, "
       "the Python module korva and the C++ library korva::core.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(korva_deb_depends "python3-numpy, python3-matplotlib, python3-scipy")
if(KORVA_PYTHON_INTERPRETER)
  execute_process(COMMAND ${KORVA_PYTHON_INTERPRETER} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE korva_python_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "." ";" korva_python_parts "${korva_python_version}")
  list(GET korva_python_parts 0 korva_python_major)
  list(GET korva_python_parts 1 korva_python_minor)
  math(EXPR korva_python_next "${korva_python_minor} + 1")
  set(korva_deb_depends
      "python3 (>= ${korva_python_version}~), python3 (<< ${korva_python_major}.${korva_python_next}), ${korva_deb_depends}")
else()
  set(korva_deb_depends "python3, ${korva_deb_depends}")
endif()
foreach(part PROJ NETCDF)
  if(KORVA_WITH_${part} AND KORVA_${part}_PACKAGE)
    set(korva_deb_depends "${KORVA_${part}_PACKAGE}, ${korva_deb_depends}")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${korva_deb_depends}")
# mpirun for korva-mpi; a compiler and SLEEF's headers for find_package(korva).
if(KORVA_WITH_MPI)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openmpi-bin")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++, cmake, libsleef-dev")
include(CPack)
