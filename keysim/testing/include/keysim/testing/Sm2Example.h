// The SM2 example of GB/T 32918.5: a key pair and the ciphertext C1 || C3 || C2 of the
// message "encryption standard", as hex text, for tests that load a simulated key with it.
#pragma once

#include <string>

namespace keysim::testing {

inline const std::string kSm2ExamplePrivate = "3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8";
inline const std::string kSm2ExampleX = "09F9DF311E5421A150DD7D161E4BC5C672179FAD1833FC076BB08FF356F35020";
inline const std::string kSm2ExampleY = "CCEA490CE26775A52DC6EA718CC1AA600AED05FBF35E084A6632F6072DA9AD13";
inline const std::string kSm2ExampleCipher = "04"
                                             "04EBFC718E8D1798620432268E77FEB6415E2EDE0E073C0F4F640ECD2E149A73"
                                             "E858F9D81E5430A57B36DAAB8F950A3C64E6EE6A63094D99283AFF767E124DF0"
                                             "59983C18F809E262923C53AEC295D30383B54E39D609D160AFCB1908D0BD8766"
                                             "21886CA989CA9C7D58087307CA93092D651EFA";
inline const std::string kSm2ExampleMessage = "encryption standard";

}  // namespace keysim::testing
