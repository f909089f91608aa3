# The maker's texts of the main screen are settings of the build (lib/menus/maker_identity.h):
# cmake -DAMPLIAR_MAKER_SHORT_NAME="..." and the others below; unset ones keep the defaults.
foreach(setting AMPLIAR_MAKER_SHORT_NAME AMPLIAR_MAKER_COMPANY AMPLIAR_MAKER_HEAD_STREET AMPLIAR_MAKER_HEAD_CITY
                AMPLIAR_MAKER_BRANCH_STREET AMPLIAR_MAKER_BRANCH_CITY AMPLIAR_MAKER_WEB AMPLIAR_MAKER_EMAIL)
  if(DEFINED ${setting})
    target_compile_definitions(${name} PRIVATE "${setting}=\"${${setting}}\"")
  endif()
endforeach()
